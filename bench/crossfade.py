#!/usr/bin/env python3
"""Cross-fade benchmark: a 1,000 ms fade between two 1920 x 1080 images on the output window.

Before the images, the first video of the page's life is projected with the same fade: for it the
longest stall of the page's thread (from the projection to the end of the fade, read from a 5 ms
timer) and the frames of its fade are reported apart.

The program (the automation build) runs under the end-to-end harness: Xorg's dummy driver
with two monitors and openbox. A script injected into the output page through WebDriver
collects every requestAnimationFrame time and the start and end of the new layer's opacity
transition; each run reports the frames drawn during the fade and the longest gap between two
frames (the fade's start and end count as frame edges).

    python3 bench/crossfade.py [--runs N]     (needs build/lumacast-automation)
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import WebDriver, XServer, wait_until  # noqa: E402
from media import ffmpeg, pattern_clip, project  # noqa: E402

FADE_MS = 1000

# Frame times and the opacity transitions of the layers, all on the page's own clock.
COLLECT = """
const probe = window.__fadeProbe = {frames: [], runs: [], ends: [], beats: []};
const tick = (time) => { probe.frames.push(time); requestAnimationFrame(tick); };
requestAnimationFrame(tick);
const beat = () => { probe.beats.push(performance.now()); setTimeout(beat, 5); };
beat();
document.addEventListener('transitionrun', (e) => {
  if (e.propertyName === 'opacity') probe.runs.push({at: performance.now(), id: e.target.dataset.layerId});
});
document.addEventListener('transitionend', (e) => {
  if (e.propertyName === 'opacity') probe.ends.push({at: performance.now(), id: e.target.dataset.layerId});
});
"""

RESET = "const p = window.__fadeProbe; p.frames = []; p.runs = []; p.ends = []; p.beats = [];"


def make_images(folder):
    paths = []
    for colour in ("red", "blue"):
        path = os.path.join(folder, f"{colour}-1080p.png")
        ffmpeg("-f", "lavfi", "-i", f"testsrc2=s=1920x1080,drawbox=c={colour}@0.5:t=fill", "-frames:v", "1", path)
        paths.append(path)
    return paths


def longest_gap(edges):
    return max(b - a for a, b in zip(edges, edges[1:]))


def idle(session):
    """Frames and the longest gap in one second without a fade: the floor of this machine."""
    session.execute(RESET)
    time.sleep(FADE_MS / 1000)
    frames = session.execute("return window.__fadeProbe.frames")
    return len(frames), longest_gap(frames) if len(frames) > 1 else float("nan")


def measure(session, image, request_id, kind="image"):
    session.execute(RESET)
    project(session, image, kind, request_id, transition_ms=FADE_MS)
    time.sleep(FADE_MS / 1000)
    # The fade is over when the newest layer's transition has ended (or none ran at all).
    done = ("const p = window.__fadeProbe; const ids = p.runs.map((r) => Number(r.id)).filter(Boolean);"
            "return ids.length > 0 && p.ends.some((e) => Number(e.id) === Math.max(...ids));")
    try:
        wait_until(lambda: session.execute(done), 10, interval=0.1, what="the end of the fade")
    except Exception:
        pass
    time.sleep(0.2)
    probe = session.execute("return window.__fadeProbe")
    # The newest layer is the one fading in; without a transition run it appeared at once.
    layers = [r["id"] for r in probe["runs"] if r["id"]]
    if not layers:
        return 0, float("nan"), 0.0
    layer = max(layers, key=int)
    start = min(r["at"] for r in probe["runs"] if r["id"] == layer)
    ends = [e["at"] for e in probe["ends"] if e["id"] == layer]
    if not ends:
        return 0, float("nan"), float("nan")
    end = min(ends)
    frames = [t for t in probe["frames"] if start <= t <= end]
    gap = longest_gap([start, *frames, end])
    if os.environ.get("CROSSFADE_TRACE"):
        edges = [start, *frames, end]
        print("  gaps over 40 ms at", [(round(a - start), round(b - a)) for a, b in zip(edges, edges[1:]) if b - a > 40])
    return len(frames), gap, end - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=10)
    options = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="lumacast-bench-") as folder, XServer(2) as x:
        images = make_images(folder)
        driver = WebDriver(x).start()
        try:
            session = driver.new_session()
            x.wait_window("Lumacast Output")
            session.switch_to_title("Lumacast Output")
            wait_until(lambda: session.execute("return !!document.querySelector('#root > div')"), 20,
                       what="the output page")
            session.execute(COLLECT)
            time.sleep(1.5)  # both windows placed, the output's listeners registered
            clip = pattern_clip(os.path.join(folder, "first.webm"), codec="vp8", audio="vorbis")
            count, gap, length = measure(session, clip, 100, kind="video")
            beats = session.execute("return window.__fadeProbe.beats")
            print(f"first video: {count} frames, longest gap {gap:.1f} ms, fade {length:.0f} ms as the page saw it; "
                  f"longest stall of the page's thread from the projection on {longest_gap(beats):.0f} ms")
            # The first show of each image also loads and decodes it; those two fades are
            # reported apart from the measured ones.
            for request_id, image in enumerate(images, start=1):
                count, gap, length = measure(session, image, request_id)
                print(f"first show of {os.path.basename(image)}: {count} frames, longest gap {gap:.1f} ms, "
                      f"fade {length:.0f} ms as the page saw it")
            frames, gaps, idle_frames, idle_gaps = [], [], [], []
            for run in range(options.runs):
                still, still_gap = idle(session)
                count, gap, length = measure(session, images[run % 2], run + 3)
                frames.append(count)
                gaps.append(gap)
                idle_frames.append(still)
                idle_gaps.append(still_gap)
                print(f"run {run + 1}: {count} frames, longest gap {gap:.1f} ms, fade {length:.0f} ms; "
                      f"idle second before it: {still} frames, longest gap {still_gap:.1f} ms")
            print(f"frames drawn during the {FADE_MS} ms fade: median {statistics.median(frames):.0f}, "
                  f"fewest {min(frames)}; longest gap between frames: median {statistics.median(gaps):.1f} ms, "
                  f"worst {max(gaps):.1f} ms (n = {options.runs})")
            print(f"same page, idle second: median {statistics.median(idle_frames):.0f} frames, longest gap "
                  f"median {statistics.median(idle_gaps):.1f} ms, worst {max(idle_gaps):.1f} ms; "
                  f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
            session.close()
        finally:
            driver.stop()


if __name__ == "__main__":
    main()
