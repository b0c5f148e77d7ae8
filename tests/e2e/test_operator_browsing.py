"""The operator console on the real program: its settings file and its folder view.

Set LUMACAST_E2E_ARTIFACTS to a folder to keep the screenshots of the operator window.
"""

import json
import os
import subprocess
import tempfile
import time
import unittest

from harness import LumacastTestCase, Program, wait_until

SETTINGS_PATH = ("com.olvarn.lumacast", "settings.json")

RED = (255, 0, 0)
BLUE = (0, 0, 255)
GREEN = (0, 255, 0)


def make_picture(path, colour_name):
    # A 16:9 picture fills its tile's preview box exactly.
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", f"color=c={colour_name}:s=320x180",
                    "-frames:v", "1", path], check=True)


def make_video(path):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:s=320x180:d=1",
                    "-pix_fmt", "yuv420p", path], check=True)


def box_of(image, colour, tolerance=40):
    """The bounding box (left, top, right, bottom) of the pixels near `colour`, or None."""
    data, width = image.rgb, image.width
    left = top = None
    right = bottom = -1
    # Every second pixel is enough for tiles that are well over a hundred pixels wide.
    for y in range(0, image.height, 2):
        row = y * width * 3
        for x in range(0, width, 2):
            i = row + x * 3
            if (abs(data[i] - colour[0]) <= tolerance and abs(data[i + 1] - colour[1]) <= tolerance
                    and abs(data[i + 2] - colour[2]) <= tolerance):
                left = x if left is None else min(left, x)
                top = y if top is None else top
                right, bottom = max(right, x), y
    return None if left is None else (left, top, right, bottom)


class TestOperatorBrowsing(LumacastTestCase):
    MONITORS = 2

    def program(self, settings=None):
        program = Program(self.x)
        self.addCleanup(program.stop)
        path = os.path.join(program.env["XDG_DATA_HOME"], *SETTINGS_PATH)
        if settings is not None:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                json.dump({"settings": settings}, f, indent=2)
        return program.start(), path

    def keep(self, image, name):
        folder = os.environ.get("LUMACAST_E2E_ARTIFACTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            image.save(os.path.join(folder, name))

    def test_first_start_writes_the_defaults(self):
        program, path = self.program()
        self.x.wait_window("Lumacast")
        wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 30, what="settings.json")
        with open(path) as f:
            text = f.read()
        record = json.loads(text)
        self.assertEqual(list(record), ["settings"])
        settings = record["settings"]
        self.assertEqual({k: v for k, v in settings.items() if k != "folders"},
                         {"outputDisplayName": None, "transitionMs": 400, "scaleMode": "fit", "playlist": []})
        self.assertIsInstance(settings["folders"], list)
        self.assertTrue(settings["folders"])
        self.assertIn('\n  "settings": {\n    "', text)
        self.assertTrue(program.running())

    def test_grid_shows_the_media_and_opens_a_subfolder(self):
        media = tempfile.mkdtemp(prefix="lumacast-media-")
        self.addCleanup(subprocess.run, ["rm", "-rf", media])
        make_picture(os.path.join(media, "blue.jpg"), "blue")
        make_video(os.path.join(media, "clip.mp4"))
        make_picture(os.path.join(media, "red.PNG"), "red")
        for other in ("notes.txt", "scan.tif"):
            with open(os.path.join(media, other), "w") as f:
                f.write("not media\n")
        os.mkdir(os.path.join(media, "Extra"))
        make_picture(os.path.join(media, "Extra", "inner.png"), "lime")

        self.program({"folders": [media], "outputDisplayName": None, "transitionMs": 400, "scaleMode": "fit",
                      "playlist": []})
        operator = self.x.wait_window("Lumacast")

        def tiles():
            image = self.x.window_image(operator)
            blue, red = box_of(image, BLUE), box_of(image, RED)
            return (image, blue, red) if blue and red else None

        image, blue, red = wait_until(tiles, 30, what="the image tiles")
        self.keep(image, "operator-folder.png")
        self.assertIsNone(box_of(image, GREEN), "the subfolder's picture shows in its parent")
        # One row in name order: Extra, blue.jpg, clip.mp4, red.PNG; the other files make no tile.
        tile = blue[2] - blue[0]
        self.assertGreater(tile, 100)
        self.assertAlmostEqual(abs(blue[1] - red[1]), 0, delta=4)
        columns = (red[0] - blue[0]) / tile
        self.assertTrue(1.8 < columns < 2.4, f"red.PNG stands {columns:.2f} tiles after blue.jpg")
        # The video tile between them shows no picture of its own.
        between = image.crop(blue[2] + 20, blue[1] + 10, tile - 40, blue[3] - blue[1] - 20)
        self.assertIsNone(box_of(between, RED))

        # The subfolder tile is the first one, just left of blue.jpg.
        geometry = self.x.geometry(operator)
        self.x.click(geometry.x + blue[0] - tile // 2 - 12, geometry.y + blue[1] + (blue[3] - blue[1]) // 3)

        def opened():
            shown = self.x.window_image(operator)
            return shown if box_of(shown, GREEN) and not box_of(shown, BLUE) and not box_of(shown, RED) else None

        inside = wait_until(opened, 30, what="the subfolder's tiles")
        self.keep(inside, "operator-subfolder.png")


if __name__ == "__main__":
    unittest.main()
