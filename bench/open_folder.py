#!/usr/bin/env python3
"""Folder-opening benchmark: a click on a media folder -> its tiles drawn, for 5,000 images.

Usage: bench/open_folder.py [--files N] [--runs N] [--binary PATH]

Makes a folder of N (default 5,000) small solid-colour PNG files, starts the program on a
virtual two-monitor X server with openbox and a fresh HOME whose stored settings name that
folder as the only media folder, and waits for the start-up listing to draw the first tiles.
Then, for each run (default 5), it clicks the folder's button in the sidebar, which lists the
folder again: one listing request and then one details request per entry, each sent only
after the previous one has answered. The time runs from just before the click until the
first tile's picture is back on screen after the "Loading…" text replaced the grid; pixels
are read with XGetImage every 10 ms. Prints the median and the worst time and the host
requests per second (entries + 1 over the median time).
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import Program, XServer, wait_until, write_settings  # noqa: E402
from media import solid_picture  # noqa: E402

TILE = (255, 0, 0)
AMBER = (252, 211, 77)  # the highlighted folder button's text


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
    parser.add_argument("--binary")
    options = parser.parse_args()

    work = tempfile.mkdtemp(prefix="lumacast-bench-")
    x = XServer(2).start()
    program = None
    try:
        folder = make_folder(work, options.files)
        program = Program(x, options.binary)
        write_settings(program.env, [folder])
        program.start()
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

        times = []
        for _ in range(options.runs):
            # The pointer waits outside the window, at the primary display's lower left corner:
            # `xdotool mousemove --sync` to the spot where the pointer already is waits about
            # 15 s for a motion that never comes, and the click would wait with it.
            x.run(["xdotool", "mousemove", "--sync", "5", "1075"])
            time.sleep(1)
            start = time.monotonic()
            x.click(*click)
            wait_until(lambda: not near(x.pixel(*probe), TILE), 30, interval=0.01, what="the listing to start")
            wait_until(lambda: near(x.pixel(*probe), TILE), 300, interval=0.01, what="the tiles")
            times.append(time.monotonic() - start)
        median, worst = statistics.median(times), max(times)
        requests = options.files + 1
        print(f"open a folder of {options.files} images (click -> tiles drawn), {options.runs} runs: "
              f"median {median * 1000:.0f} ms, worst {worst * 1000:.0f} ms; "
              f"{requests / median:.0f} requests/s at the median")
        return 0
    finally:
        if program is not None:
            program.stop()
        x.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
