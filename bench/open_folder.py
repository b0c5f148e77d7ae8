#!/usr/bin/env python3
"""Folder-opening benchmark: a click on a media folder -> its tiles drawn, for 5,000 images.

Usage: bench/open_folder.py [--files N] [--runs N]

Makes a folder of N (default 5,000) small solid-colour PNG files, starts the test-only
build/lumacast-automation through WebKitWebDriver on a virtual two-monitor X server with
openbox and a fresh HOME whose stored settings name that folder as the only media folder, and
waits for the start-up listing to draw the first tiles. Then, for each run (default 5), it
clicks the folder's button in the sidebar, which lists the folder again: one listing request
and then one details request per entry, each sent only after the previous one has answered.
The time runs from just before the click until the first tile's picture is back on screen
after the "Loading…" text replaced the grid; pixels are read with XGetImage every 10 ms.

A probe put into the console's page before each click stamps the stages with its clock:
the click reaching the page, the listing's answer, the details requests (first sent, last
answered, and the page's own time between them), the tiles put into the document, their style
and then their layout (each forced at once, so that it is timed on its own), the next
animation frame and the task after it (the frame's paint), the first tile picture loaded and
its pixels on screen. Beside each run, in the same program, the page makes N + 1 sequential details requests of one file: the floor
that the host calls alone cost; and as many `path_exists` calls, a host command answered at
once on the main thread: the floor of the page-to-host bridge itself. Prints per run and as
medians: the whole time, the stages, and both references.
"""

import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import WebDriver, XServer, wait_until, write_settings  # noqa: E402
from media import solid_picture  # noqa: E402

TILE = (255, 0, 0)
AMBER = (252, 211, 77)  # the highlighted folder button's text


# Stamps every stage of the next folder listing with the page's clock (ms since its time
# origin). The bridge looks the message handler up on every call, so wrapping its
# postMessage sees each host request.
PROBE = r"""
const channel = window.webkit.messageHandlers.lumacast;
channel.__post ??= channel.postMessage.bind(channel);
const p = window.__probe = {origin: performance.timeOrigin, stats: 0, imgs: 0};
const now = () => performance.now();
channel.postMessage = (message) => {
  const sent = now();
  const answer = channel.__post(message);
  // The bridge posts each call as JSON text.
  const call = typeof message === 'string' ? JSON.parse(message) : message;
  if (call.cmd === 'fs.read_dir') { p.listSent = sent; answer.finally(() => { p.listDone = now(); }); }
  if (call.cmd === 'fs.stat') {
    p.firstStat ??= sent;
    // Time spent in the page between one answer and the next request, and its longest gap.
    if (p.lastStat !== undefined) {
      const gap = sent - p.lastStat;
      p.pageMs = (p.pageMs ?? 0) + gap;
      p.longestGap = Math.max(p.longestGap ?? 0, gap);
    }
    answer.finally(() => { p.stats++; p.lastStat = now(); });
  }
  return answer;
};
document.addEventListener('click', () => { p.click ??= now(); }, {capture: true, once: true});
document.addEventListener('load', (event) => {
  if (event.target.tagName === 'IMG' && p.committed !== undefined) {
    p.imgs++;
    p.firstImg ??= now();
  }
}, true);
const grid = () => document.querySelector('main .grid');
const observer = new MutationObserver(() => {
  if (p.loadingShown === undefined) { if (!grid()) p.loadingShown = now(); return; }
  const tiles = grid()?.children.length ?? 0;
  if (tiles === 0) return;
  observer.disconnect();
  p.committed = now();
  p.tiles = tiles;
  // Style, then layout, of the new grid, forced here so that each is timed on its own.
  void getComputedStyle(grid().lastElementChild).color;
  p.styled = now();
  void document.body.offsetHeight;
  p.laidOut = now();
  requestAnimationFrame(() => { p.frame = now(); setTimeout(() => { p.painted = now(); }); });
});
observer.observe(document.body, {childList: true, subtree: true});
"""

READ_PROBE = "const p = window.__probe; return JSON.stringify(p);"

# The references: as many sequential calls as the listing makes, details requests of one file
# or path_exists calls of it.
SEQUENTIAL = r"""
const [cmd, path, calls, done] = arguments;
const post = window.webkit.messageHandlers.lumacast.__post;
(async () => {
  const start = performance.now();
  // As the bridge sends them: JSON text out, the answer's JSON text parsed.
  for (let i = 0; i < calls; i++) JSON.parse(await post(JSON.stringify({cmd, args: {path}})));
  done(performance.now() - start);
})().catch(() => done(-1));
"""

STAGES = (
    ("click -> page", "clickWall", "click"),
    ("listing", "listSent", "listDone"),
    ("details requests", "firstStat", "lastStat"),
    ("last answer -> tiles in document", "lastStat", "committed"),
    ("style", "committed", "styled"),
    ("layout", "styled", "laidOut"),
    ("-> next frame", "laidOut", "frame"),
    ("frame: paint", "frame", "painted"),
    ("-> first tile picture loaded", "painted", "firstImg"),
    ("-> pixels on screen", "firstImg", "pixelWall"),
)


def stage_times(probe: dict, click_wall: float, pixel_wall: float) -> dict:
    marks = dict(probe)
    # Wall-clock times in ms on the page's clock.
    marks["clickWall"] = click_wall * 1000 - probe["origin"]
    marks["pixelWall"] = pixel_wall * 1000 - probe["origin"]
    return {name: (marks[b] - marks[a]) if a in marks and b in marks else float("nan")
            for name, a, b in STAGES}


def near(pixel, colour, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def box_of(image, colour, tolerance=40):
    """The bounding box (left, top, right, bottom) of the pixels near `colour`, or None."""
    data, width = image.rgb, image.width
    found = None
    for y in range(0, image.height, 2):
        row = y * width * 3
        for x in range(0, width, 2):
            i = row + x * 3
            if near((data[i], data[i + 1], data[i + 2]), colour, tolerance):
                if found is None:
                    found = [x, y, x, y]
                found[0], found[2], found[3] = min(found[0], x), max(found[2], x), y
    return found


def make_folder(parent: str, files: int) -> str:
    folder = os.path.join(parent, "media")
    os.mkdir(folder)
    first = os.path.join(folder, "img00000.png")
    solid_picture(first, "red")
    for i in range(1, files):
        shutil.copyfile(first, os.path.join(folder, f"img{i:05d}.png"))
    return folder


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=5000)
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()

    work = tempfile.mkdtemp(prefix="lumacast-bench-")
    x = XServer(2).start()
    driver = None
    try:
        folder = make_folder(work, options.files)
        driver = WebDriver(x)
        write_settings(driver.env, [folder])
        driver.start()
        session = driver.new_session()
        session.switch_to_title("Lumacast")
        operator = x.wait_window("Lumacast", timeout=60)
        geometry = x.geometry(operator)

        image = wait_until(lambda: (lambda i: i if box_of(i, TILE) else None)(x.window_image(operator)), 300,
                           interval=0.2, what="the first tiles")
        tiles = box_of(image, TILE)
        probe = (geometry.x + tiles[0] + 10, geometry.y + tiles[1] + 10)
        # The root folder's button is the one with amber text in the sidebar, below the header.
        sidebar = image.crop(0, 60, 224, image.height - 60)
        button = box_of(sidebar, AMBER, tolerance=50)
        if button is None:
            raise RuntimeError("the folder's button is not on screen")
        click = (geometry.x + 112, geometry.y + 60 + (button[1] + button[3]) // 2)

        times, references, floors, breakdowns = [], [], [], []
        for run in range(options.runs):
            # The pointer waits outside the window, at the primary display's lower left corner:
            # `xdotool mousemove --sync` to the spot where the pointer already is waits about
            # 15 s for a motion that never comes, and the click would wait with it.
            x.run(["xdotool", "mousemove", "--sync", "5", "1075"])
            session.execute(PROBE)
            time.sleep(1)
            start = time.monotonic()
            click_wall = time.time()
            x.click(*click, timed=True)
            wait_until(lambda: not near(x.pixel(*probe), TILE), 30, interval=0.01, what="the listing to start")
            wait_until(lambda: near(x.pixel(*probe), TILE), 300, interval=0.01, what="the tiles")
            times.append(time.monotonic() - start)
            pixel_wall = time.time()
            time.sleep(0.5)
            probe_marks = json.loads(session.execute(READ_PROBE))
            stages = stage_times(probe_marks, click_wall, pixel_wall)
            breakdowns.append(stages)
            first = os.path.join(folder, "img00000.png")
            reference = session.execute_async(SEQUENTIAL, "fs.stat", first, options.files + 1, timeout=300)
            references.append(reference / 1000)
            floor = session.execute_async(SEQUENTIAL, "path_exists", first, options.files + 1, timeout=300)
            floors.append(floor / 1000)
            print(f"run {run + 1}: {times[-1] * 1000:.0f} ms; " +
                  f"(page between details requests {probe_marks.get('pageMs', 0):.0f}, "
                  f"longest gap {probe_marks.get('longestGap', 0):.0f}) " +
                  "; ".join(f"{name} {ms:.0f}" for name, ms in stages.items()) +
                  f"; reference {reference:.0f} ms; path_exists floor {floor:.0f} ms", flush=True)
        median, worst = statistics.median(times), max(times)
        requests = options.files + 1
        print(f"open a folder of {options.files} images (click -> tiles drawn), {options.runs} runs: "
              f"median {median * 1000:.0f} ms, worst {worst * 1000:.0f} ms; "
              f"{requests / median:.0f} requests/s at the median")
        print(f"reference, {requests} sequential details requests from the page: "
              f"median {statistics.median(references) * 1000:.0f} ms; "
              f"ratio {median / statistics.median(references):.2f}")
        floor = statistics.median(floors)
        print(f"floor, {requests} sequential path_exists calls from the page: median {floor * 1000:.0f} ms "
              f"({floor * 1000 / requests:.3f} ms per call); details requests "
              f"{statistics.median(references) * 1000 / requests:.3f} ms per call; ratio {median / floor:.2f}")
        print("stages (median ms): " + "; ".join(
            f"{name} {statistics.median(b[name] for b in breakdowns):.0f}" for name, _, _ in STAGES))
        return 0
    finally:
        if driver is not None:
            driver.stop()
        x.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
