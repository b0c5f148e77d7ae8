#!/usr/bin/env python3
"""Frames on the screen: what the output window actually shows during a 1,000 ms cross-fade and
while a video plays, read from the X server rather than from the page.

    python3 bench/screen_frames.py [--runs N]     (needs build/lumacast-automation)

The program (the automation build) runs under the end-to-end harness: Xorg's dummy driver with
two monitors and openbox. A thread reads the pixel at the output's centre with XGetImage every
millisecond or so and counts how often it changes:

- a fade from a red to a blue 1920 x 1080 picture: each frame drawn during the fade gives the
  pixel a new blend, so the changes are the frames that reached the screen; beside them the
  page's requestAnimationFrame callbacks during the fade and in an idle second before it (the
  floor of this machine);
- a 25 frames-a-second clip whose every frame has a colour of its own: the changes in three
  seconds of playback are the video frames that reached the screen, beside what the page's
  video element says it presented and dropped in the same seconds.
"""

import argparse
import os
import statistics
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import WebDriver, XConnection, XServer, open_fullscreen_output, wait_until  # noqa: E402
from media import ffmpeg, project, solid_picture  # noqa: E402

FADE_MS = 1000
PLAY_S = 3.0

COUNT_FRAMES = """
const probe = window.__screenProbe = {frames: []};
const tick = (time) => { probe.frames.push(time); requestAnimationFrame(tick); };
requestAnimationFrame(tick);
"""


class PixelWatch:
    """Counts the changes of one screen pixel between start() and stop()."""

    def __init__(self, display, x, y):
        self._connection = XConnection(display)
        self._at = (x, y)
        self._stop = threading.Event()
        self.changes = 0
        self.reads = 0

    def _run(self):
        last = None
        while not self._stop.is_set():
            value = self._connection.grab(*self._at, 1, 1).pixel(0, 0)
            self.reads += 1
            if last is not None and value != last:
                self.changes += 1
            last = value
            time.sleep(0.0005)

    def __enter__(self):
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()
        self._connection.close()


def frame_clip(path, seconds=20):
    # Every frame one flat colour of its own, so the centre pixel changes on every frame.
    ffmpeg("-f", "lavfi", "-i", f"nullsrc=s=640x360:r=25:d={seconds},"
           "geq=r='mod(N*67,256)':g='mod(N*131+80,256)':b='mod(N*29+160,256)'",
           "-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}",
           "-c:v", "libvpx", "-b:v", "2M", "-deadline", "realtime", "-cpu-used", "8", "-threads", "1",
           "-c:a", "libvorbis", path)
    return path


def rafs(session):
    return len(session.execute("const f = window.__screenProbe.frames; window.__screenProbe.frames = []; return f"))


def fade(session, x, centre, image, request_id):
    rafs(session)
    time.sleep(FADE_MS / 1000)
    idle = rafs(session)
    with PixelWatch(x.display, *centre) as watch:
        project(session, image, "image", request_id, transition_ms=FADE_MS)
        time.sleep(FADE_MS / 1000)
        page = rafs(session)
        time.sleep(0.5)  # the end of a fade that started late
    return watch.changes, page, idle, watch.reads


def playback(session, x, centre, clip, request_id):
    project(session, clip, "video", request_id, transition_ms=0)
    newest = "const v = [...document.querySelectorAll('video')].pop();"
    wait_until(lambda: session.execute(newest + "return !!v && v.currentTime > 1"), 20, what="the video playing")
    quality = newest + "const q = v.getVideoPlaybackQuality(); return [q.totalVideoFrames, q.droppedVideoFrames]"
    before = session.execute(quality)
    with PixelWatch(x.display, *centre) as watch:
        time.sleep(PLAY_S)
    after = session.execute(quality)
    return watch.changes / PLAY_S, (after[0] - before[0]) / PLAY_S, (after[1] - before[1]) / PLAY_S


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=8)
    options = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="lumacast-bench-") as folder, XServer(2) as x:
        images = [solid_picture(os.path.join(folder, f"{c}.png"), c, "1920x1080") for c in ("red", "blue")]
        clip = frame_clip(os.path.join(folder, "frames.webm"))
        driver = WebDriver(x).start()
        try:
            session = driver.new_session()
            centre = open_fullscreen_output(x, session)
            session.execute(COUNT_FRAMES)
            time.sleep(1.5)
            for request_id, image in enumerate(images, start=1):  # first shows load and decode
                project(session, image, "image", request_id, transition_ms=0)
                time.sleep(0.5)
            screen, page, idle = [], [], []
            for run in range(options.runs):
                changes, frames, still, reads = fade(session, x, centre, images[run % 2], run + 10)
                screen.append(changes)
                page.append(frames)
                idle.append(still)
                print(f"fade {run + 1}: {changes} frames on the screen ({reads} reads of the pixel), {frames} page "
                      f"frames in its second; idle second before it: {still} page frames", flush=True)
            print(f"1,000 ms fade: frames on the screen median {statistics.median(screen):.0f}, fewest {min(screen)}; "
                  f"page frames median {statistics.median(page):.0f}; idle page frames median "
                  f"{statistics.median(idle):.0f} (n = {options.runs})")
            shown, presented, dropped = [], [], []
            for run in range(3):
                on_screen, total, lost = playback(session, x, centre, clip, 100 + run)
                shown.append(on_screen)
                presented.append(total)
                dropped.append(lost)
                print(f"video {run + 1}: {on_screen:.1f} frames/s on the screen; the element: {total:.1f} frames/s, "
                      f"{lost:.1f} dropped/s", flush=True)
            print(f"25 frames/s video: on the screen median {statistics.median(shown):.1f} frames/s; the element "
                  f"median {statistics.median(presented):.1f} frames/s, {statistics.median(dropped):.1f} dropped/s; "
                  f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
            session.close()
        finally:
            driver.stop()


if __name__ == "__main__":
    main()
