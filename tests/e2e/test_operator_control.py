"""The operator console driving the output window on the real program, as a person would: keys
and mouse clicks go in through xdotool, and what the output window shows is read back from
the X server.

WebDriver serves only as the operator's eyes: it tells where a control stands on the screen
and what the page shows. Every action is a key press or a click.
"""

import json
import os
import time
import unittest

from harness import (ABSENT_DISPLAY, SECONDARY, WebDriver, changed_pixels, click_control, close_to,
                     wait_fullscreen_on_second, wait_until, write_settings)
from media import MediaTestCase, pattern_clip, solid_picture

RED = (255, 0, 0)
GREEN = (0, 255, 0)
BLUE = (0, 0, 255)
BLACK = (0, 0, 0)


class ConsoleCase(MediaTestCase):
    """The program on a folder of media, driven through the console with keys and clicks."""

    @staticmethod
    def make_media(folder):
        """Three solid pictures and a 20 s clip of a moving test pattern, in name order."""
        for name, colour in (("a-red.png", "red"), ("b-green.png", "lime"), ("c-blue.png", "blue")):
            solid_picture(os.path.join(folder, name), colour)
        pattern_clip(os.path.join(folder, "d-clip.mp4"), seconds=20)

    # ---- the program -----------------------------------------------------------------------

    def start(self, transition_ms=400, playlist=(), output_display=ABSENT_DISPLAY, activate=True,
              fullscreen=True):
        """The program with a stored record pointing at the media folder; its operator window.

        Unless a test is about the display choice, the saved output display is one that no
        display reports: the console's own placement then fails at start-up and cannot move
        the output window while the test looks at it. `fullscreen` false: the start-up does not
        end with the output fullscreen on DUMMY1, so that is not waited for; `activate` false:
        nothing hands the console the focus.
        """
        self.driver = WebDriver(self.x)
        self.settings_path = write_settings(self.driver.env, [self.media], outputDisplayName=output_display,
                                            transitionMs=transition_ms, playlist=list(playlist))
        self.driver.start()
        self.addCleanup(self.driver.stop)
        self.fullscreen_output = fullscreen and self.MONITORS == 2
        return self.open_session(activate)

    def open_session(self, activate=True):
        self.session = self.driver.new_session()
        self.addCleanup(self.session.close)
        self.session.switch_to_title("Lumacast")
        self.operator = self.x.wait_window("Lumacast")
        self.output = self.x.wait_window("Lumacast Output")
        # The console has listed the folder once the last tile is drawn.
        wait_until(lambda: self.locate("button", "d-clip.mp4"), 60, what="the folder's tiles")
        if self.fullscreen_output:
            wait_fullscreen_on_second(self.x, self.output, 30)
        if activate:
            self.x.activate(self.operator)

    def restart(self):
        self.session.close()
        self.x.wait_gone("Lumacast", timeout=30)
        self.x.wait_gone("Lumacast Output", timeout=30)
        self.open_session()

    def settings(self):
        """The stored record; empty while a clearing has emptied the file and not yet refilled it."""
        try:
            with open(self.settings_path) as f:
                return json.load(f).get("settings", {})
        except ValueError:
            return {}

    # ---- the operator's eyes and hands --------------------------------------------------------

    def locate(self, selector, text=None):
        return self.session.locate(selector, text)

    def click(self, selector, text=None):
        click_control(self.x, self.session, self.operator, selector, text)

    def press(self, *keys):
        self.x.activate(self.operator)
        self.x.press(*keys)

    def centre(self):
        g = self.x.geometry(self.output)
        return self.x.pixel(g.x + g.width // 2, g.y + g.height // 2)

    def wait_centre(self, colour, what):
        return wait_until(lambda: close_to(self.centre(), colour, tolerance=12), 30,
                          what=f"the output's centre {what}")

    def picture(self):
        """The middle of the output window."""
        g = self.x.geometry(self.output)
        return self.x.grab(g.x + g.width // 4, g.y + g.height // 4, g.width // 2, g.height // 2)

    def moving(self, gap=0.3):
        """Whether the picture changes clearly within `gap` seconds."""
        first = self.picture()
        time.sleep(gap)
        return changed_pixels(first, self.picture()) > 200

    def wait_at_rest(self, what):
        """Waits until two grabs half a second apart show the same picture; answers the last.

        A paused video may be drawn once more a level off here and there, so only a clear
        change counts as movement.
        """
        pictures = [self.picture()]

        def at_rest():
            time.sleep(0.5)
            pictures.append(self.picture())
            return changed_pixels(pictures[-2], pictures[-1]) == 0

        wait_until(at_rest, 15, interval=0, what=what)
        return pictures[-1]

    def choose_next_display(self):
        """Takes the display choice's option below the current one (the settings are open)."""
        wait_until(lambda: self.locate("select.w-full"), 15, what="the display choice")
        before = set(self.visible_windows())
        self.click("select.w-full")
        # The drop-down's menu opens on the current option.
        wait_until(lambda: set(self.visible_windows()) - before, 15, what="the drop-down's menu")
        self.x.press("Down", "Return")

    def clear_all_settings(self):
        """Answers yes to "Clear all settings" (the settings are open)."""
        before = set(self.visible_windows())
        self.click("button", "Clear all settings")
        dialog = wait_until(lambda: next(iter(set(self.visible_windows()) - before), None), 15,
                            what="the confirmation dialog")
        self.x.activate(dialog)
        self.x.press("alt+y")

    def visible_windows(self):
        out = self.x.run(["xdotool", "search", "--onlyvisible", "--name", ""], check=False)
        return [int(line) for line in out.split() if line.strip().isdigit()]


class TestOperatorControl(ConsoleCase):
    MONITORS = 2

    # ---- the tests ----------------------------------------------------------------------------

    def test_keys_project_step_and_black_out(self):
        self.start()
        self.assertTrue(close_to(self.centre(), BLACK, tolerance=12), "the output shows something before any projection")
        self.press("Right")
        self.wait_centre(RED, "red after → from nothing")
        self.press("Right")
        self.wait_centre(GREEN, "green after the second →")
        self.press("Left")
        self.wait_centre(RED, "red after ←")
        self.press("b")
        self.wait_centre(BLACK, "black after B")
        self.click("button", "c-blue.png")
        self.press("Return")
        self.wait_centre(BLUE, "blue after a click on its tile and Enter")
        self.press("Escape")
        self.wait_centre(BLACK, "black after Escape")

    def test_space_pauses_a_projected_video(self):
        self.start(transition_ms=0)
        self.assertIsNone(self.locate("input[type=range]"), "the transport shows with nothing projected")
        self.click("button", "d-clip.mp4")
        self.press("Return")
        wait_until(lambda: self.locate("input[type=range]"), 15, what="the video transport")
        # The moving pattern changes the picture from one grab to the next while it plays.
        wait_until(self.moving, 30, what="the video playing")
        self.press("space")
        paused = self.wait_at_rest("the video to stop after Space")
        time.sleep(1.0)
        self.assertEqual(changed_pixels(paused, self.picture()), 0, "the picture still changes after Space")
        self.press("space")
        wait_until(self.moving, 30, what="the video playing again")
        self.press("b")
        wait_until(lambda: self.locate("input[type=range]") is None, 15, what="the transport to go")

    def test_playlist_survives_a_restart(self):
        self.start()
        red, blue = os.path.join(self.media, "a-red.png"), os.path.join(self.media, "c-blue.png")
        for name in ("c-blue.png", "a-red.png", "c-blue.png"):
            self.click("button", name)
            self.click("button", "Add to playlist")
        wait_until(lambda: self.settings().get("playlist") == [blue, red], 15, what="the saved playlist")
        self.restart()
        self.assertEqual(self.settings()["playlist"], [blue, red])
        self.click("button", "Playlist (2)")
        wait_until(lambda: self.locate("button", "a-red.pngimage"), 15, what="the playlist rows")
        # In the playlist view → walks the playlist: blue first, then red.
        self.press("Right")
        self.wait_centre(BLUE, "blue, the playlist's first entry")
        self.press("Right")
        self.wait_centre(RED, "red, the playlist's second entry")

    def test_choosing_the_primary_display_makes_a_framed_window_on_it(self):
        self.start(output_display=None)
        self.click("button", "Settings")
        # DUMMY0 is the option below "Auto (non-primary)".
        self.choose_next_display()
        wait_until(lambda: self.settings().get("outputDisplayName") == "DUMMY0", 15, what="DUMMY0 saved")

        def framed_on_primary():
            g = self.x.geometry(self.output)
            return g.size == (960, 540) and g.x < 1920 and self.x.has_frame(self.output)

        wait_until(framed_on_primary, 15, what="a framed 960 × 540 output window on DUMMY0")
        self.assertNotIn("_NET_WM_STATE_FULLSCREEN", self.x.wm_state(self.output))
        g = self.x.geometry(self.output)
        self.assertTrue(0 <= g.x and g.x + g.width <= 1920 and 0 <= g.y and g.y + g.height <= 1080, g)

    def test_clear_all_settings_answered_yes_leaves_the_defaults(self):
        self.start(transition_ms=0, playlist=[os.path.join(self.media, "a-red.png")])
        self.click("button", "Settings")
        self.clear_all_settings()
        wait_until(lambda: self.settings().get("playlist") == [], 15, what="the cleared record")
        with open(self.settings_path) as f:
            record = json.load(f)
        self.assertEqual(list(record), ["settings"])
        settings = record["settings"]
        self.assertEqual({k: v for k, v in settings.items() if k != "folders"},
                         {"outputDisplayName": None, "transitionMs": 400, "scaleMode": "fit", "playlist": []})
        self.assertTrue(settings["folders"])
        self.assertNotIn(self.media, settings["folders"])
        # The dialog closes once the clearing is done.
        wait_until(lambda: self.locate("button", "Clear all settings") is None, 15, what="the dialog to close")

    # ---- keyboard focus: every key press below goes to whichever window has the focus, and
    # nothing clicks the console between a placement and the key that follows it.

    def wait_fullscreen_again(self):
        wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in self.x.wm_state(self.output), 30,
                   what="the output fullscreen again")
        wait_until(lambda: (lambda g: (g.x, g.y, g.width, g.height))(self.x.geometry(self.output)) == SECONDARY[1:],
                   30, what="the output over DUMMY1")

    def take_output_out_of_fullscreen(self):
        """By hand, so that the next placement shows in the window's state."""
        self.x.set_wm_state(self.output, "_NET_WM_STATE_FULLSCREEN", False)
        wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" not in self.x.wm_state(self.output), 15,
                   what="the output out of fullscreen")

    def test_keys_reach_the_console_without_a_click_after_start_up(self):
        # Both start-up placements run: the start-up hook's and the console's own.
        self.start(output_display=None, activate=False)
        self.assertEqual(self.x.active_window(), self.operator)
        self.x.press("Right")
        self.wait_centre(RED, "red after → with no click on the console")

    def test_a_click_gives_the_fullscreen_output_the_focus_and_the_close_key_closes_it(self):
        # Only the start-up hook places the output, so nothing moves it after the click.
        self.start(activate=False)
        self.assertEqual(self.x.active_window(), self.operator)
        g = self.x.geometry(self.output)
        self.x.click(g.x + g.width // 2, g.y + g.height // 2)
        wait_until(lambda: self.x.active_window() == self.output, 15, what="the output focused by the click")
        # Openbox's close key, which the operator uses on the borderless output.
        self.x.press("alt+F4")
        self.x.wait_gone("Lumacast Output", timeout=30)
        # Asked by its id: a search by title may miss windows while the output's go away.
        self.assertTrue(self.x.geometry(self.operator).mapped)

    def test_keys_reach_the_console_without_a_click_after_each_placement_it_asks_for(self):
        # The console's own start-up placement puts the output in a frame on DUMMY0.
        self.start(output_display="DUMMY0", fullscreen=False)
        wait_until(lambda: self.x.geometry(self.output).size == (960, 540), 30, what="the framed output")
        self.click("button", "Settings")

        # Choosing a display: DUMMY1 is the option below DUMMY0.
        self.choose_next_display()
        self.wait_fullscreen_again()
        # Off the selector, which keeps the arrows for itself.
        self.x.press("Tab")
        self.x.press("Right")
        self.wait_centre(RED, "red after → once a display was chosen")

        self.take_output_out_of_fullscreen()
        self.click("button", "Reposition output")
        self.wait_fullscreen_again()
        self.x.press("Right")
        self.wait_centre(GREEN, "green after → once the output was repositioned")

        # After the clearing the console lists a default folder, where → has nothing to step
        # to; B still blacks out the picture.
        self.take_output_out_of_fullscreen()
        self.clear_all_settings()
        self.wait_fullscreen_again()
        wait_until(lambda: self.locate("button", "Clear all settings") is None, 15, what="the dialog to close")
        self.x.press("b")
        self.wait_centre(BLACK, "black after B once the settings were cleared")


class TestKeyboardFocusOneMonitor(ConsoleCase):
    MONITORS = 1

    def test_the_console_keeps_the_focus_and_stays_over_the_framed_output(self):
        self.start(output_display=None, activate=False)
        wait_until(lambda: self.x.geometry(self.output).size == (960, 540), 30, what="the framed output")
        self.assertEqual(self.x.active_window(), self.operator)
        stacking = self.x.stacking()
        self.assertGreater(stacking.index(self.operator), stacking.index(self.output), stacking)
        # Set the console aside, a move that changes no focus, to see the output's centre.
        self.x.run(["xdotool", "windowmove", str(self.operator), "1500", "700"])
        self.x.press("Right")
        self.wait_centre(RED, "red after → with no click on the console")


if __name__ == "__main__":
    unittest.main()
