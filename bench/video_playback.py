#!/usr/bin/env python3
"""Video playback benchmark: what a projected video costs, with two GStreamer set-ups side by side.

Usage: bench/video_playback.py [--runs N] [--seconds S] [--size WxH] --plugin-path DIR [--library-path DIR]

Plays a WxH H.264 clip (default 1920x1080, 25 frames per second) fullscreen on the second
monitor of a virtual two-monitor X server, through the test-only build/lumacast-automation,
and over S seconds of playback (default 8) reads the video element's playback quality (frames
presented and dropped) and the CPU time of the program and its WebKit processes. Each run
alternates the machine's own GStreamer plugins (the reference) with the same plugins plus
those in DIR (GST_PLUGIN_PATH), so both come from one machine state. A folder of extracted
packages serves as DIR: `apt-get download gstreamer1.0-gl && dpkg -x gstreamer1.0-gl_*.deb x`
then `--plugin-path x/usr/lib/x86_64-linux-gnu/gstreamer-1.0` (and `--library-path
x/usr/lib/x86_64-linux-gnu` when the plugins bring libraries of their own, as
gstreamer1.0-plugins-bad does). Prints the medians of each.
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import ABSENT_DISPLAY, WebDriver, XServer, wait_until, write_settings  # noqa: E402
from media import pattern_clip, project  # noqa: E402

QUALITY = """
const video = document.querySelector('video');
if (!video) return null;
const q = video.getVideoPlaybackQuality();
return {presented: q.totalVideoFrames - q.droppedVideoFrames, dropped: q.droppedVideoFrames,
        time: video.currentTime};
"""

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pids: list[int]) -> float:
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass  # a process that ended between the listing and the read
    return total / TICKS


def one_run(x: XServer, clip: str, seconds: float, extra_env: dict) -> dict:
    # The driver hands its environment to the program it starts.
    saved = dict(os.environ)
    os.environ.update(extra_env)
    driver = WebDriver(x)
    os.environ.clear()
    os.environ.update(saved)
    write_settings(driver.env, [os.path.dirname(clip)], outputDisplayName=ABSENT_DISPLAY)
    driver.start()
    session = None
    try:
        session = driver.new_session()
        session.switch_to_title("Lumacast Output")
        # The page's listeners register once it has drawn: project until the clip plays.
        request = iter(range(1, 1000))

        def playing():
            quality = session.execute(QUALITY)
            if quality is None:
                project(session, clip, "video", next(request), transition_ms=0)
                time.sleep(2)
                return False
            return quality["time"] > 1.0

        wait_until(playing, 120, what="the clip playing")
        pids = driver.program_pids()
        first, cpu_first, start = session.execute(QUALITY), cpu_seconds(pids), time.monotonic()
        time.sleep(seconds)
        last, cpu_last, elapsed = session.execute(QUALITY), cpu_seconds(pids), time.monotonic() - start
        return {"fps": (last["presented"] - first["presented"]) / elapsed,
                "dropped": last["dropped"] - first["dropped"],
                "cpu": (cpu_last - cpu_first) / elapsed * 100}
    finally:
        if session:
            session.close()
        driver.stop()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=8)
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--plugin-path", required=True)
    parser.add_argument("--library-path")
    args = parser.parse_args()

    media = tempfile.mkdtemp(prefix="lumacast-video-bench-")
    clip = pattern_clip(os.path.join(media, "clip.mp4"), seconds=int(args.seconds) + 20, size=args.size)
    results: dict[str, list[dict]] = {"reference": [], "with plugins": []}
    extra = {"GST_PLUGIN_PATH": os.path.abspath(args.plugin_path)}
    if args.library_path:
        extra["LD_LIBRARY_PATH"] = os.path.abspath(args.library_path)
    with XServer(monitors=2) as x:
        for _ in range(args.runs):
            results["reference"].append(one_run(x, clip, args.seconds, {}))
            results["with plugins"].append(one_run(x, clip, args.seconds, extra))
    for name, runs in results.items():
        print(f"{name}: frames presented per second {statistics.median(r['fps'] for r in runs):.1f}, "
              f"dropped {statistics.median(r['dropped'] for r in runs):.0f}, "
              f"CPU {statistics.median(r['cpu'] for r in runs):.0f} % of one core (median of {len(runs)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
