#!/usr/bin/env python3
"""Key press to pixel: from a key press in the operator window to the first changed pixel at
the centre of the output window, with the stored transition time 0 and 400 ms.

    python3 bench/key_to_pixel.py [--presses N]   (needs build/lumacast and build/bench/lumacast-key-to-pixel)

The program runs under the end-to-end harness: Xorg's dummy driver with two monitors and
openbox, the output fullscreen on DUMMY1. Its stored record points at a folder of two solid
pictures, so each → projects the other one. The key goes in through XTEST and the pixel is
polled with XGetImage by a small C++ program, which waits for the fade to end before the next
press. Prints the median and the worst of N presses (default 50) for each transition time.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import Program, XServer, program_path, wait_until, write_settings  # noqa: E402
from media import solid_picture  # noqa: E402

def make_pictures(folder):
    for name, colour in (("a-red.png", "red"), ("b-blue.png", "blue")):
        solid_picture(os.path.join(folder, name), colour, "1280x1024")


def run(x, media, transition_ms, presses):
    program = Program(x)
    try:
        write_settings(program.env, [media], transitionMs=transition_ms)
        program.start()
        operator = x.wait_window("Lumacast")
        output = x.wait_window("Lumacast Output")
        wait_until(lambda: x.geometry(output).position == (1920, 0), 30, what="the output on DUMMY1")
        g = x.geometry(output)
        centre = (g.x + g.width // 2, g.y + g.height // 2)
        # The folder is listed once the red tile shows in the operator window.
        wait_until(lambda: any(abs(r - 255) < 20 and gr < 40 and b < 40 for r, gr, b in x.window_image(operator).colours()),
                   30, what="the folder's tiles")
        x.activate(operator)
        settle_ms = transition_ms + 300
        answer = subprocess.run([program_path("bench/lumacast-key-to-pixel"), str(centre[0]), str(centre[1]), str(presses),
                                 str(settle_ms), "Right"], env=x.env(), capture_output=True, text=True, timeout=600)
        if answer.returncode != 0:
            raise SystemExit(answer.stderr)
        return answer.stdout.strip().splitlines()[-1]
    finally:
        program.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--presses", type=int, default=50)
    args = parser.parse_args()
    media = tempfile.mkdtemp(prefix="lumacast-keys-")
    x = XServer(2).start()
    try:
        make_pictures(media)
        for transition_ms in (0, 400):
            print(f"transitionMs {transition_ms}: {run(x, media, transition_ms, args.presses)}", flush=True)
    finally:
        x.stop()
        shutil.rmtree(media, ignore_errors=True)


if __name__ == "__main__":
    main()
