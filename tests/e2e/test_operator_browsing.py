"""The operator console on the real program: its settings file and its folder view.

Set LUMACAST_E2E_ARTIFACTS to a folder to keep the screenshots of the operator window.
"""

import json
import os
import shutil
import tempfile
import time
import unittest

from harness import LumacastTestCase, Program, close_to, console_drawn, settings_path, wait_until, write_settings
from media import ffmpeg, solid_picture

RED = (255, 0, 0)
BLUE = (0, 0, 255)
GREEN = (0, 255, 0)
BLACK = (0, 0, 0)
# The console's placeholder icons: a tile's, and the preview's.
ZINC_400 = (159, 159, 169)
ZINC_600 = (82, 82, 92)

# The middle of DUMMY1, where the output window stands fullscreen.
OUTPUT_CENTRE = (1920 + 640, 512)
# The right sidebar ("Now showing", 18rem) along the operator window's right edge.
PREVIEW_WIDTH = 288


def make_video(path):
    ffmpeg("-f", "lavfi", "-i", "color=c=gray:s=320x180:d=1", "-pix_fmt", "yuv420p", path)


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


def light_pixels(image):
    """How many pixels are near white or light grey: the engine's drawing of a picture that it
    cannot decode (its border, its icon's question mark, the alternative text)."""
    data = image.rgb
    return sum(1 for i in range(0, len(data), 3) if min(data[i], data[i + 1], data[i + 2]) > 180)


class TestOperatorBrowsing(LumacastTestCase):
    MONITORS = 2

    def program(self, folders=None, **fields):
        """The program with a fresh HOME; with `folders`, a stored record naming them."""
        program = Program(self.x)
        self.addCleanup(program.stop)
        if folders is not None:
            write_settings(program.env, folders, **fields)
        return program.start(), settings_path(program.env)

    def fresh_media(self):
        """An empty folder for the test's media, removed after the test."""
        media = tempfile.mkdtemp(prefix="lumacast-media-")
        self.addCleanup(shutil.rmtree, media, ignore_errors=True)
        return media

    def keep(self, image, name):
        folder = os.environ.get("LUMACAST_E2E_ARTIFACTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            image.save(os.path.join(folder, name))

    def test_first_start_writes_the_defaults(self):
        program, path = self.program()
        self.x.wait_window("Lumacast")

        def written():
            # A file caught while it is being written does not parse yet.
            try:
                with open(path) as f:
                    text = f.read()
                return text, json.loads(text)
            except (OSError, ValueError):
                return None

        text, record = wait_until(written, 60, what="settings.json")
        self.assertEqual(list(record), ["settings"])
        settings = record["settings"]
        self.assertEqual({k: v for k, v in settings.items() if k != "folders"},
                         {"outputDisplayName": None, "transitionMs": 400, "scaleMode": "fit", "playlist": []})
        self.assertIsInstance(settings["folders"], list)
        self.assertTrue(settings["folders"])
        self.assertIn('\n  "settings": {\n    "', text)
        self.assertTrue(program.running())

    def test_grid_shows_the_media_and_opens_a_subfolder(self):
        media = self.fresh_media()
        # 16:9 pictures fill their tiles' preview boxes exactly.
        solid_picture(os.path.join(media, "blue.jpg"), "blue")
        make_video(os.path.join(media, "clip.mp4"))
        solid_picture(os.path.join(media, "red.PNG"), "red")
        for other in ("notes.txt", "scan.tif"):
            with open(os.path.join(media, other), "w") as f:
                f.write("not media\n")
        os.mkdir(os.path.join(media, "Extra"))
        solid_picture(os.path.join(media, "Extra", "inner.png"), "lime")

        self.program([media])
        operator = self.x.wait_window("Lumacast")

        def tiles():
            image = self.x.window_image(operator)
            blue, red = box_of(image, BLUE), box_of(image, RED)
            return (image, blue, red) if blue and red else None

        image, blue, red = wait_until(tiles, 60, what="the image tiles")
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

        inside = wait_until(opened, 60, what="the subfolder's tiles")
        self.keep(inside, "operator-subfolder.png")

    def test_starts_on_hand_edited_lists_with_entries_that_are_not_text(self):
        media = self.fresh_media()
        picture = solid_picture(os.path.join(media, "blue.jpg"), "blue")
        program, path = self.program([1, None, media], playlist=[2, None, picture])
        with open(path) as f:
            stored = f.read()
        operator = self.x.wait_window("Lumacast")

        def drawn():
            image = self.x.window_image(operator)
            return console_drawn(image) and box_of(image, BLUE)

        wait_until(drawn, 60, what="the console with the folder's tile")
        with open(path) as f:
            self.assertEqual(f.read(), stored)
        self.assertTrue(program.running())

    def test_a_picture_that_cannot_be_loaded_shows_a_plain_placeholder(self):
        media = self.fresh_media()
        solid_picture(os.path.join(media, "blue.jpg"), "blue")
        with open(os.path.join(media, "notes.png"), "w") as f:
            f.write("A text file named as a picture.\n")
        solid_picture(os.path.join(media, "red.png"), "red")
        self.program([media])
        operator = self.x.wait_window("Lumacast")

        def tiles():
            image = self.x.window_image(operator)
            blue, red = box_of(image, BLUE), box_of(image, RED)
            return (blue, red) if blue and red else None

        # notes.png's tile stands between the two pictures, in name order.
        blue, red = wait_until(tiles, 60, what="the picture tiles")
        between = (blue[2] + 3, blue[1], red[0] - blue[2] - 6, blue[3] - blue[1])

        def drawn(region, placeholder, before=None):
            """The region once the tile or the preview shows either the engine's drawing or the
            console's placeholder icon, and no longer anything of the colour `before`."""
            image = self.x.window_image(operator).crop(*region)
            colours = image.colours()
            if before and any(close_to(colour, before, tolerance=12) for colour in colours):
                return None
            icon = any(close_to(colour, placeholder, tolerance=12) for colour in colours)
            return image if icon or light_pixels(image) else None

        tile = wait_until(lambda: drawn(between, ZINC_400), 30, what="notes.png's tile")
        self.keep(tile, "operator-unloadable-tile.png")
        self.assertEqual(light_pixels(tile), 0, "the tile shows the engine's broken-image drawing")

        # Projecting it shows it under "Now showing", in the box above the caption.
        geometry = self.x.geometry(operator)
        x, y = geometry.x + between[0] + between[2] // 2, geometry.y + between[1] + between[3] // 2
        self.x.double_click(x, y, 100)
        sidebar = self.x.window_image(operator).crop(geometry.width - PREVIEW_WIDTH, 0, PREVIEW_WIDTH, geometry.height)
        box = box_of(sidebar, BLACK, tolerance=0)
        self.assertIsNotNone(box, "no preview box")
        preview = (geometry.width - PREVIEW_WIDTH + box[0] - 2, box[1] - 2, box[2] - box[0] + 4, box[3] - box[1] + 4)
        # Until the projection has reached it, the preview shows "BLACK" (zinc-400) over its icon.
        shown = wait_until(lambda: drawn(preview, ZINC_600, before=ZINC_400), 30,
                           what="notes.png under \"Now showing\"")
        self.keep(shown, "operator-unloadable-preview.png")
        self.assertEqual(light_pixels(shown), 0, "the preview shows the engine's broken-image drawing")

    def double_click_subfolder(self, make_subfolder):
        """Starts on a folder of a subfolder "Extra" (filled by `make_subfolder`) and blue.jpg,
        double-clicks the subfolder's tile, and answers the operator window once a folder
        below the first one is on show."""
        media = self.fresh_media()
        solid_picture(os.path.join(media, "blue.jpg"), "blue")
        os.mkdir(os.path.join(media, "Extra"))
        make_subfolder(os.path.join(media, "Extra"))
        self.program([media])
        operator = self.x.wait_window("Lumacast")
        blue = wait_until(lambda: box_of(self.x.window_image(operator), BLUE), 60, what="the blue tile")
        tile = blue[2] - blue[0]
        geometry = self.x.geometry(operator)
        # The subfolder's tile is the first one, just left of blue.jpg; the second click
        # follows after a quarter second, well inside the double-click time, so that the
        # subfolder's listing is usually drawn under the pointer by then.
        x, y = geometry.x + blue[0] - tile // 2 - 12, geometry.y + blue[1] + (blue[3] - blue[1]) // 3
        self.x.double_click(x, y, 250)

        def left():
            image = self.x.window_image(operator)
            return not box_of(image, BLUE) and (box_of(image, RED) or box_of(image, GREEN))

        wait_until(left, 60, what="a folder below the first one on show")
        return operator

    def assert_nothing_else_happens(self, operator, seconds=3):
        """The subfolder stays on show and the output black: nothing was projected or opened."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            image = self.x.window_image(operator)
            self.assertIsNone(box_of(image, GREEN), "a folder inside the subfolder was opened")
            red = box_of(image, RED)
            self.assertIsNotNone(red, "the subfolder's listing went away")
            self.assertLess(red[2], image.width - PREVIEW_WIDTH, "the red picture shows under \"Now showing\"")
            self.assertTrue(close_to(self.x.pixel(*OUTPUT_CENTRE), BLACK, tolerance=12), "the output shows a picture")
            time.sleep(0.2)

    def test_double_click_on_a_subfolder_projects_nothing(self):
        # The subfolder's first tile, red.png, comes where the subfolder's tile was.
        operator = self.double_click_subfolder(lambda folder: solid_picture(os.path.join(folder, "red.png"), "red"))
        self.assert_nothing_else_happens(operator)

    def test_double_click_on_a_subfolder_opens_no_folder_inside_it(self):
        def make(folder):
            os.mkdir(os.path.join(folder, "Deeper"))
            solid_picture(os.path.join(folder, "Deeper", "lime.png"), "lime")
            solid_picture(os.path.join(folder, "red.png"), "red")

        # Deeper's tile comes where the subfolder's tile was.
        operator = self.double_click_subfolder(make)
        self.assert_nothing_else_happens(operator)


if __name__ == "__main__":
    unittest.main()
