#!/usr/bin/env python3
"""Soak: memory, descriptors and local-file connections of the program over a long service.

    python3 bench/soak.py [--projections 10000] [--interval-ms 70] [--transition-ms 0]
    python3 bench/soak.py --cycles N [--idle-s 75]
    (--binary PATH for another program, --media DIR to keep the generated folder)

The program runs under the end-to-end harness (Xorg's dummy driver with two monitors and
openbox) on a folder of 40 full-HD JPEG pictures and 2 short videos, made with ffmpeg on the
first run and kept in $LUMACAST_BUILD_DIR/soak-media. Projections go through the console's
keys: → pressed through XTEST (xdotool) into the focused console, each press stepping to the
next item of the folder and projecting it, wrapping at its end.

Default mode: N projections (default 10,000) one every --interval-ms (default 70 ms, about
14 a second, so 10,000 take about 12 minutes; 15 on a loaded machine), and at 0, 100, 2,000,
4,000 … N and 30 s after the last one a line of: the PSS of the host, of each WebKit web
process and of the network process (from /proc/PID/smaps_rollup), their sum, the host's open
descriptors, and the local-file server's connections in CLOSE_WAIT (ss on its port). The two
web processes are named by the window whose page they carry (the console's is the one whose
memory moves with the folder's tiles: it is started first).

--cycles N: N cycles of 10 projections 0.3 s apart then --idle-s (default 75) seconds idle,
a line after each with the CLOSE_WAIT count and the host's descriptors; then 1,000 plain
requests without the token, each on its own connection, and 500 connections that send half
a request and wait, with the descriptors 5 s and 15 s after each. 4 cycles take about 6
minutes, 100 about 2 hours.
"""

import argparse
import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import Program, XServer, descendants, program_path, pss_mib, wait_until, write_settings  # noqa: E402
from media import ffmpeg, pattern_clip  # noqa: E402

OPERATOR, OUTPUT = "Lumacast", "Lumacast Output"
PICTURES = 40


def make_media(folder: str) -> None:
    os.makedirs(folder, exist_ok=True)
    if len([name for name in os.listdir(folder) if name.endswith(".jpg")]) < PICTURES:
        # 40 different frames of a moving pattern with grain, so each file decodes to its own
        # full-HD bitmap and none compresses to nearly nothing.
        ffmpeg("-f", "lavfi", "-i", f"testsrc2=s=1920x1080:r=1:d={PICTURES}", "-vf", "noise=alls=12:allf=t",
               "-q:v", "3", os.path.join(folder, "slide-%02d.jpg"))
    for name, codec, size in (("clip-a.mp4", "h264", "1920x1080"), ("clip-b.webm", "vp8", "640x360")):
        if not os.path.exists(os.path.join(folder, name)):
            pattern_clip(os.path.join(folder, name), 6, size, codec)


def command_line(pid: int) -> str:
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def descriptors(pid: int) -> list[str]:
    targets = []
    for entry in os.listdir(f"/proc/{pid}/fd"):
        try:
            targets.append(os.readlink(f"/proc/{pid}/fd/{entry}"))
        except OSError:
            pass
    return targets


def local_file_port(pid: int) -> int:
    """The port of the host's one listening TCP socket on 127.0.0.1: the local-file server."""
    sockets = {target[len("socket:["):-1] for target in descriptors(pid) if target.startswith("socket:[")}
    with open("/proc/net/tcp") as f:
        next(f)
        for line in f:
            fields = line.split()
            local, state, inode = fields[1], fields[3], fields[9]
            if state == "0A" and inode in sockets and local.startswith("0100007F:"):
                return int(local.split(":")[1], 16)
    raise RuntimeError("the host listens on no loopback port")


def close_wait(port: int) -> int:
    out = subprocess.run(["ss", "-tanH", "state", "close-wait", f"( sport = :{port} )"],
                         capture_output=True, text=True, check=True).stdout
    return len([line for line in out.splitlines() if line.strip()])


class Service:
    """The running program and what the soak reads of it."""

    def __init__(self, x: XServer, binary: str, media: str, transition_ms: int):
        self.x = x
        self.program = Program(x, binary)
        write_settings(self.program.env, [media], transitionMs=transition_ms)
        self.program.start()
        self.operator = x.wait_window(OPERATOR, 60)
        self.output = x.wait_window(OUTPUT, 60)
        self.host = self.program.pid
        # Started in the order of their windows: the console's page first, then the output's.
        self.web = wait_until(lambda: self._children("WebKitWebProcess", 2), 60, what="two web processes")
        self.network = self._children("WebKitNetworkProcess", 1)[0]
        self.port = local_file_port(self.host)
        g = x.geometry(self.output)
        self.output_centre = (g.x + g.width // 2, g.y + g.height // 2)
        # The folder is listed once its tiles show: the pictures' grain has far more colours
        # than the console's own layout.
        wait_until(lambda: len(x.window_image(self.operator).colours()) > 2000, 60, what="the folder's tiles")
        x.activate(self.operator)

    def _children(self, name: str, count: int):
        found = sorted(pid for pid in descendants(self.host) if name in command_line(pid))
        return found if len(found) >= count else None

    def press(self, count: int, interval_ms: int) -> None:
        # xdotool without --window types through XTEST into the focused window, as a keyboard
        # does; the console must keep the focus.
        self.x.activate(self.operator)
        self.x.run(["xdotool", "key", "--delay", str(interval_ms), *(["Right"] * count)])

    def output_sample(self) -> bytes:
        cx, cy = self.output_centre
        image = self.x.grab(cx - 32, cy - 32, 64, 64)
        return bytes(image.pixel(i, j)[k] for i in range(0, 64, 8) for j in range(0, 64, 8) for k in range(3))

    def figures(self) -> dict:
        return {
            "host": pss_mib(self.host),
            "console web": pss_mib(self.web[0]),
            "output web": pss_mib(self.web[1]),
            "network": pss_mib(self.network),
            "fds": len(descriptors(self.host)),
            "close-wait": close_wait(self.port),
        }

    def stop(self) -> None:
        self.program.stop()


HEADER = (f"{'projections':>11} {'elapsed':>8} {'host':>6} {'console':>8} {'output':>7} {'network':>8} "
          f"{'total':>6} {'fds':>5} {'CLOSE_WAIT':>10}  (PSS in MiB)")


def line(label: str, started: float, f: dict) -> str:
    total = f["host"] + f["console web"] + f["output web"] + f["network"]
    return (f"{label:>11} {time.monotonic() - started:7.0f}s {f['host']:6.0f} {f['console web']:8.0f} "
            f"{f['output web']:7.0f} {f['network']:8.0f} {total:6.0f} {f['fds']:5} {f['close-wait']:10}")


def soak(service: Service, projections: int, interval_ms: int) -> None:
    marks = sorted({0, min(100, projections), *range(2000, projections + 1, 2000), projections})
    started = time.monotonic()
    print(HEADER, flush=True)
    done = 0
    start_output = None
    previous_sample = service.output_sample()
    for mark in marks:
        while done < mark:
            batch = min(100, mark - done)
            service.press(batch, interval_ms)
            done += batch
        time.sleep(1.0)  # let the last projection land before reading
        figures = service.figures()
        start_output = start_output or figures["output web"]
        # A projection shows: the output is not what it was at the last mark (a busy output
        # may still be drawing the last one, so it gets a few seconds).
        deadline = time.monotonic() + 3
        sample = service.output_sample()
        while mark and sample == previous_sample and time.monotonic() < deadline:
            time.sleep(0.1)
            sample = service.output_sample()
        note = "" if mark == 0 or sample != previous_sample else "  (the output did not change!)"
        previous_sample = sample
        print(line(str(mark), started, figures) + note, flush=True)
    time.sleep(30)
    figures = service.figures()
    print(line("+30 s idle", started, figures), flush=True)
    print(f"output page after 30 s idle / at start: {figures['output web'] / start_output:.2f}", flush=True)


def strangers(port: int, count: int) -> None:
    for _ in range(count):
        with socket.create_connection(("127.0.0.1", port)) as s:
            # Read the refusal, then hang up, as curl does.
            s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % port)
            s.settimeout(5)
            s.recv(65536)


def cycles(service: Service, count: int, idle_s: float) -> None:
    started = time.monotonic()
    print(f"{'cycle':>5} {'elapsed':>8} {'fds':>5} {'CLOSE_WAIT':>10}", flush=True)
    f = service.figures()
    print(f"{0:5} {0:7.0f}s {f['fds']:5} {f['close-wait']:10}", flush=True)
    for cycle in range(1, count + 1):
        service.press(10, 300)
        time.sleep(idle_s)
        f = service.figures()
        print(f"{cycle:5} {time.monotonic() - started:7.0f}s {f['fds']:5} {f['close-wait']:10}", flush=True)

    before = len(descriptors(service.host))
    strangers(service.port, 1000)
    time.sleep(5)
    print(f"1,000 requests without the token: descriptors {before} before, "
          f"{len(descriptors(service.host))} 5 s after", flush=True)

    before = len(descriptors(service.host))
    held = []
    opening = time.monotonic()
    for _ in range(500):
        s = socket.create_connection(("127.0.0.1", service.port))
        s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0")
        held.append(s)
    opening = time.monotonic() - opening
    time.sleep(5)
    at_5 = len(descriptors(service.host))
    time.sleep(10)
    # The server takes new connections slowly under load: the first ones may be older than
    # the 5 s by the time the last one is open.
    print(f"500 half-sent requests, held open (opened in {opening:.0f} s): descriptors {before} before, "
          f"{at_5} 5 s after the last, {len(descriptors(service.host))} 15 s after", flush=True)
    for s in held:
        s.close()


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--projections", type=int, default=10000)
    parser.add_argument("--interval-ms", type=int, default=70)
    parser.add_argument("--transition-ms", type=int, default=0)
    parser.add_argument("--cycles", type=int, default=0)
    parser.add_argument("--idle-s", type=float, default=75)
    parser.add_argument("--binary", default=None)
    parser.add_argument("--media", default=None)
    args = parser.parse_args()
    media = args.media or os.path.join(os.path.dirname(program_path()), "soak-media")
    make_media(media)
    binary = args.binary or program_path()
    print(f"{binary} on {media}: {PICTURES} JPEGs 1920 x 1080 and 2 videos, transitionMs {args.transition_ms}",
          flush=True)
    with XServer(2) as x:
        service = Service(x, binary, media, args.transition_ms)
        try:
            if args.cycles:
                cycles(service, args.cycles, args.idle_s)
            else:
                soak(service, args.projections, args.interval_ms)
        finally:
            service.stop()


if __name__ == "__main__":
    main()
