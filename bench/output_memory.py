#!/usr/bin/env python3
"""Where the output page's memory goes: its web process after each step of a short service.

    python3 bench/output_memory.py [--binary PATH] [--settle-s 10] [--trim]
    (needs build/lumacast-automation; --binary for another automation build)

The program runs under the end-to-end harness (Xorg's dummy driver with two monitors and
openbox) on the soak's folder ($LUMACAST_BUILD_DIR/soak-media: 40 full-HD JPEGs and 2 videos,
made by bench/soak.py's make_media on the first run). Projections go from the console's page
to the output through WebDriver, with transitionMs 0, one step after the other:

    one picture, a second picture, ten pictures 70 ms apart, a projection without a file (no
    layer left), one picture, the full-HD video for 6 s, one picture

and --settle-s seconds after each step a line of the output's web process: PSS and
Private_Dirty in all (the web engine's memory-pressure settings compare a process's footprint,
its dirty private pages, with their thresholds), and the PSS of each kind of mapping:

    libs      pages of the shared libraries' files (shared: their PSS moves with whatever else
              on the machine maps the same libraries)
    relocs    the libraries' own written pages (relocations, data)
    heap      the C library's main heap
    arenas    the C library's per-thread heaps (64 MiB-aligned mappings)
    pictures  blocks of exactly 1920 x 1080 x 4 bytes (a decoded full-HD picture each)
    other     every other anonymous mapping (the engine's own heaps, the script heap, ...)
    shm       shared memory (painted frames on their way to the window)

The first line, before any projection, is the reference of the run. With --trim the C library
is asked to return its free memory (malloc_trim through gdb) after the last step, which tells
what of the heaps is free but kept.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import WebDriver, XServer, program_path, wait_until, write_settings  # noqa: E402
from soak import command_line, make_media  # noqa: E402

# Sends `count` image projections `gapMs` apart from the current page; answers once all are sent.
STREAM = """
const [paths, count, gapMs, firstId, done] = arguments;
const channel = window.webkit.messageHandlers.lumacast;
let sent = 0;
const next = () => {
  channel.postMessage({cmd: 'event.emit', args: {event: 'projection-update', payload: {
    path: paths[sent % paths.length], kind: 'image', black: false, transitionMs: 0, scaleMode: 'fit',
    requestId: firstId + sent}}});
  if (++sent < count) setTimeout(next, gapMs); else done(null);
};
next();
"""

EMIT = """
window.webkit.messageHandlers.lumacast.postMessage({cmd: 'event.emit', args: {event: 'projection-update',
  payload: arguments[0]}});
"""

FULL_HD_PICTURE = 1920 * 1080 * 4
KINDS = ("libs", "relocs", "heap", "arenas", "pictures", "other", "shm")


def mappings(pid: int):
    """(kind, Pss kB, Private_Dirty kB) of every mapping of the process."""
    found = []
    kind = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if not fields[0].endswith(":"):
                start, end = (int(a, 16) for a in fields[0].split("-"))
                name = " ".join(fields[5:])
                if name == "[heap]":
                    kind = "heap"
                elif name.startswith(("/memfd:", "/dev/shm", "/SYSV")):
                    kind = "shm"
                elif name.startswith("/"):
                    kind = "libs"
                elif name:
                    kind = "other"
                elif start % (64 << 20) == 0:
                    kind = "arenas"
                elif end - start == FULL_HD_PICTURE:
                    kind = "pictures"
                else:
                    kind = "other"
                found.append([kind, 0, 0, 0])
            elif fields[0] == "Pss:":
                found[-1][1] = int(fields[1])
            elif fields[0] == "Private_Dirty:":
                found[-1][2] = int(fields[1])
            elif fields[0] == "Anonymous:":
                found[-1][3] = int(fields[1])
    return found


def figures(pid: int) -> dict:
    f = {kind: 0.0 for kind in KINDS}
    f["pss"] = f["dirty"] = 0.0
    for kind, pss, dirty, anonymous in mappings(pid):
        f["pss"] += pss / 1024
        f["dirty"] += dirty / 1024
        if kind == "libs":
            # A library's written pages are its own; the rest is shared with every process.
            f["relocs"] += anonymous / 1024
            f["libs"] += (pss - anonymous) / 1024
        else:
            f[kind] += pss / 1024
    return f


HEADER = f"{'after':28} {'PSS':>6} {'dirty':>6} " + " ".join(f"{kind:>8}" for kind in KINDS) + "  (MiB)"


def line(label: str, f: dict, start: dict) -> str:
    return (f"{label:28} {f['pss']:6.1f} {f['dirty']:6.1f} " + " ".join(f"{f[kind]:8.1f}" for kind in KINDS)
            + f"   {f['pss'] / start['pss']:.2f} x start")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=None)
    parser.add_argument("--settle-s", type=float, default=10)
    parser.add_argument("--trim", action="store_true")
    args = parser.parse_args()
    if args.trim and not shutil.which("gdb"):
        parser.error("--trim needs gdb")
    media = os.path.join(os.path.dirname(program_path()), "soak-media")
    make_media(media)
    pictures = sorted(os.path.join(media, name) for name in os.listdir(media) if name.endswith(".jpg"))
    video = os.path.join(media, "clip-a.mp4")
    binary = args.binary or program_path("lumacast-automation")
    print(f"{binary} on {media}; load {os.getloadavg()[0]:.1f}", flush=True)

    with XServer(2) as x:
        driver = WebDriver(x)
        write_settings(driver.env, [media], transitionMs=0)
        driver.start()
        try:
            session = driver.new_session(binary)
            session.switch_to_title("Lumacast Output")
            wait_until(lambda: session.execute("return !!document.querySelector('#root > div')"), 30,
                       what="the output page")
            time.sleep(5)  # the page's start-up work (the media warm-up) is done
            # The web processes start in the order of the windows: the console's first.
            web = sorted(pid for pid in driver.program_pids() if "WebKitWebProcess" in command_line(pid))
            output = web[1]
            session.switch_to_title("Lumacast")
            request_id = 0
            shown = 0

            def project(path, kind):
                nonlocal request_id
                request_id += 1
                session.execute(EMIT, {"path": path, "kind": kind, "black": False, "transitionMs": 0,
                                       "scaleMode": "fit", "requestId": request_id})

            def stream(count, gap_ms):
                nonlocal request_id, shown
                session.execute_async(STREAM, pictures[shown:] + pictures[:shown], count, gap_ms, request_id + 1,
                                      timeout=600)
                request_id += count
                shown = (shown + count) % len(pictures)

            start = figures(output)
            print(HEADER)
            print(line("start (reference)", start, start), flush=True)
            steps = [
                ("one picture", lambda: stream(1, 0)),
                ("a second picture", lambda: stream(1, 0)),
                ("ten pictures 70 ms apart", lambda: stream(10, 70)),
                ("a projection without file", lambda: project(None, None)),
                ("one picture", lambda: stream(1, 0)),
                ("the full-HD video, 6 s", lambda: (project(video, "video"), time.sleep(6))),
                ("one picture", lambda: stream(1, 0)),
            ]
            for label, step in steps:
                step()
                time.sleep(args.settle_s)
                print(line(label, figures(output), start), flush=True)
            if args.trim:
                subprocess.run(["gdb", "-p", str(output), "-batch", "-ex", "call (int)malloc_trim(0)", "-ex", "detach"],
                               capture_output=True, timeout=60, check=False)
                time.sleep(1)
                print(line("malloc_trim(0)", figures(output), start), flush=True)
            session.close()
        finally:
            driver.stop()


if __name__ == "__main__":
    main()
