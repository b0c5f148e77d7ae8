#!/usr/bin/env python3
"""A stream of projections faster than the output's fades: layers, memory and answer time.

    python3 bench/output_stream.py [--seconds S] [--gap-ms MS] [--transition-ms MS]
    (needs build/lumacast-automation)

The program (the automation build) runs under the end-to-end harness on a folder of 40
full-HD JPEGs and two videos. The console page emits "projection-update" every --gap-ms
(default 20, 50 a second) for --seconds (default 60), stepping through the folder, with a
transition of --transition-ms (default 400); the output page counts its layers and video
elements on every frame. Prints the most layers and videos seen during the stream and the
count after it, how long the output page takes to answer once the stream has ended, and the
PSS of the output's web process at start, at the stream's end and 30 s after it, beside the
ratio to its start size.
"""

import argparse
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import WebDriver, XServer, pss_mib, wait_until, write_settings  # noqa: E402
from media import ffmpeg, pattern_clip  # noqa: E402

STREAM = """
const [paths, gapMs, transitionMs, count] = arguments;
const channel = window.webkit.messageHandlers.lumacast;
const state = window.__stream = {sent: 0, done: false};
const next = () => {
  const path = paths[state.sent % paths.length];
  channel.postMessage({cmd: 'event.emit', args: {event: 'projection-update', payload: {
    path, kind: path.endsWith('.webm') ? 'video' : 'image', black: false, transitionMs, scaleMode: 'fit',
    requestId: 1000 + state.sent}}});
  if (++state.sent < count) setTimeout(next, gapMs); else state.done = true;
};
next();
"""

COUNT = """
const counts = window.__counts = {most: 0, videos: 0, last: 0};
const tick = () => {
  counts.last = document.querySelectorAll('[data-layer-id]').length;
  counts.most = Math.max(counts.most, counts.last);
  counts.videos = Math.max(counts.videos, document.querySelectorAll('video').length);
  requestAnimationFrame(tick);
};
requestAnimationFrame(tick);
"""


def make_media(folder):
    paths = []
    for i in range(40):
        path = os.path.join(folder, f"slide{i:02d}.jpg")
        ffmpeg("-f", "lavfi", "-i", f"testsrc2=s=1920x1080,hue=h={i * 9}", "-frames:v", "1", "-q:v", "3", path)
        paths.append(path)
    for i in (1, 2):
        paths.insert(i * 15, pattern_clip(os.path.join(folder, f"clip{i}.webm"), seconds=10, codec="vp8",
                                          audio="vorbis"))
    return paths


def web_processes(driver):
    found = []
    for pid in driver.program_pids():
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip().startswith("WebKitWebProces"):
                    found.append(pid)
        except OSError:
            pass
    return found


def find_output_process(driver):
    """The output's web process: the program makes the console's window first and the output's
    second, and each view starts its web process as it loads its page, so it is the later one."""
    return max(web_processes(driver))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--gap-ms", type=int, default=20)
    parser.add_argument("--transition-ms", type=int, default=400)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="lumacast-stream-") as folder, XServer(2) as x:
        paths = make_media(folder)
        driver = WebDriver(x)
        write_settings(driver.env, [folder], outputDisplayName="e2e-absent-display")
        driver.start()
        try:
            session = driver.new_session()
            session.switch_to_title("Lumacast Output")
            wait_until(lambda: session.execute("return !!document.querySelector('#root > div')"), 30,
                       what="the output page")
            time.sleep(5)  # both pages settled
            start = sum(pss_mib(pid) for pid in web_processes(driver))
            output = find_output_process(driver)
            start_output = pss_mib(output)
            session.execute(COUNT)
            session.switch_to_title("Lumacast")
            count = int(args.seconds * 1000 / args.gap_ms)
            session.execute(STREAM, paths, args.gap_ms, args.transition_ms, count)
            wait_until(lambda: session.execute("return window.__stream.done"), args.seconds * 10 + 60, interval=0.5,
                       what="the end of the stream")
            ended = time.monotonic()
            session.switch_to_title("Lumacast Output")
            # The page answers once a frame of its own has run after the stream.
            session.execute_async("const done = arguments[0]; requestAnimationFrame(() => done(null));",
                                  timeout=600)
            answer_s = time.monotonic() - ended
            during = session.execute("return window.__counts")
            at_end = pss_mib(output)
            time.sleep(max(0.0, 30 - (time.monotonic() - ended)))
            after = session.execute("return window.__counts")
            later = pss_mib(output)
            print(f"{count} projections {args.gap_ms} ms apart, transitionMs {args.transition_ms}: "
                  f"most layers {during['most']}, most videos {during['videos']}, layers 30 s after {after['last']}; "
                  f"the output page answered {answer_s * 1000:.0f} ms after the stream ended")
            print(f"output web process PSS: start {start_output:.0f} MiB, stream's end {at_end:.0f} MiB, "
                  f"30 s after {later:.0f} MiB ({later / start_output:.2f} x start); "
                  f"both web processes at start {start:.0f} MiB; load average {os.getloadavg()[0]:.1f} "
                  f"on {os.cpu_count()} cores")
            session.close()
        finally:
            driver.stop()


if __name__ == "__main__":
    main()
