"""Placement of the output window: at start-up, and through the host commands from a page."""

import shutil
import tempfile
import time
import unittest

from harness import (ABSENT_DISPLAY, HostError, LumacastTestCase, WebDriver, artifact_path, console_drawn,
                     wait_fullscreen_on_second, wait_until, write_settings)

OPERATOR = "Lumacast"
OUTPUT = "Lumacast Output"

DUMMY0 = {"name": "DUMMY0", "isPrimary": True, "x": 0, "y": 0, "width": 1920, "height": 1080}
DUMMY1 = {"name": "DUMMY1", "isPrimary": False, "x": 1920, "y": 0, "width": 1280, "height": 1024}


class PlacementCase(LumacastTestCase):
    def start_console(self, extra_env=None):
        """A WebDriver session on the console whose saved output display is absent.

        The console places the output window itself once it has loaded its settings. With a
        saved name that no display reports, that placement fails and leaves the window where
        the start-up hook put it, so it cannot land in the middle of a test's own calls.
        """
        driver = WebDriver(self.x)
        driver.env.update(extra_env or {})
        write_settings(driver.env, [driver.home], outputDisplayName=ABSENT_DISPLAY)
        driver.start()
        self.addCleanup(driver.stop)
        session = driver.new_session()
        self.addCleanup(session.close)
        session.switch_to_title(OPERATOR)
        return session

    def absent_display_settings(self):
        """Settings under which only the start-up hook places the output window (see above)."""
        folder = tempfile.mkdtemp(prefix="lumacast-placement-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        return {"folders": [folder], "outputDisplayName": ABSENT_DISPLAY}

    def frame_origin(self, window):
        geometry = self.x.geometry(window)
        left, _, top, _ = self.x.frame_extents(window) or (0, 0, 0, 0)
        return geometry.x - left, geometry.y - top

    def wait_fullscreen_on_second_monitor(self, output):
        wait_fullscreen_on_second(self.x, output, 20)

    def assert_windowed_at(self, output, frame_origin):
        # Geometry settles in steps (frame, move, resize), so wait for the end state and then
        # check every part of it.
        wait_until(lambda: self.x.geometry(output).size == (960, 540) and self.frame_origin(output) == frame_origin,
                   20, what=f"a 960 x 540 output window framed at {frame_origin}")
        self.assertTrue(self.x.has_frame(output), self.x.frame_extents(output))
        self.assertEqual(self.frame_origin(output), frame_origin)
        self.assertEqual(self.x.geometry(output).size, (960, 540))
        state = self.x.wm_state(output)
        self.assertNotIn("_NET_WM_STATE_FULLSCREEN", state)
        self.assertNotIn("_NET_WM_STATE_ABOVE", state)
        self.assertTrue(self.x.geometry(output).mapped)


class TestPlacementTwoMonitors(PlacementCase):
    MONITORS = 2

    def test_start_up_puts_the_output_window_fullscreen_and_above_on_the_second_monitor(self):
        program = self.start_program(settings=self.absent_display_settings())
        output = self.x.wait_window(OUTPUT)
        self.wait_fullscreen_on_second_monitor(output)
        geometry = self.x.geometry(output)
        self.assertEqual((geometry.x, geometry.y, geometry.width, geometry.height), (1920, 0, 1280, 1024))
        state = self.x.wm_state(output)
        self.assertIn("_NET_WM_STATE_FULLSCREEN", state)
        self.assertIn("_NET_WM_STATE_ABOVE", state)
        self.assertFalse(self.x.has_frame(output), self.x.frame_extents(output))
        self.assertTrue(program.running(), program.stderr_text())

    def test_pages_list_and_place_by_name(self):
        session = self.start_console()
        output = self.x.wait_window(OUTPUT)
        self.wait_fullscreen_on_second_monitor(output)

        self.assertEqual(session.invoke("list_displays"), [DUMMY0, DUMMY1])

        # The primary display by name: a framed window centred there.
        placed = session.invoke("place_output_window", {"displayName": "DUMMY0"})
        self.assertEqual(placed, {"displayName": "DUMMY0", "isFullscreen": False, "singleDisplayFallback": False,
                                  "x": 0, "y": 0, "width": 1920, "height": 1080})
        self.assert_windowed_at(output, (480, 270))

        # A name no display reports fails and leaves the window where it was.
        before = (self.x.geometry(output), self.x.wm_state(output))
        for name in ("DUMMY2", "dummy1", "DUMMY1 ", "", "Unknown"):
            with self.subTest(name=name):
                with self.assertRaises(HostError) as failure:
                    session.invoke("place_output_window", {"displayName": name})
                self.assertIn("Target monitor not found", str(failure.exception))
        self.assertEqual((self.x.geometry(output), self.x.wm_state(output)), before)

        # Back to the other display by name, out of the framed window.
        placed = session.invoke("place_output_window", {"displayName": "DUMMY1"})
        self.assertEqual(placed, {"displayName": "DUMMY1", "isFullscreen": True, "singleDisplayFallback": False,
                                  "x": 1920, "y": 0, "width": 1280, "height": 1024})
        self.wait_fullscreen_on_second_monitor(output)
        self.assertIn("_NET_WM_STATE_ABOVE", self.x.wm_state(output))

    def test_malformed_placement_request_fails_before_touching_the_window(self):
        session = self.start_console()
        output = self.x.wait_window(OUTPUT)
        self.wait_fullscreen_on_second_monitor(output)
        before = (self.x.geometry(output), self.x.wm_state(output))
        with self.assertRaises(HostError) as failure:
            session.invoke("place_output_window", {"displayName": 1})
        self.assertIn("invalid args `displayName` for command `place_output_window`", str(failure.exception))
        self.assertEqual((self.x.geometry(output), self.x.wm_state(output)), before)
        self.assertEqual(session.invoke("path_exists", {"path": "/"}), True)
        self.assertEqual(session.invoke("path_exists", {"path": "/no/such/path"}), False)


    def test_sizes_stay_in_physical_pixels_at_a_scale_factor_of_two(self):
        session = self.start_console({"GDK_SCALE": "2"})
        output = self.x.wait_window(OUTPUT)
        self.wait_fullscreen_on_second_monitor(output)
        self.assertEqual(session.invoke("list_displays"), [DUMMY0, DUMMY1])
        session.invoke("place_output_window", {"displayName": "DUMMY0"})
        self.assert_windowed_at(output, (480, 270))


class TestPlacementOneMonitor(PlacementCase):
    MONITORS = 1

    def test_start_up_makes_a_framed_window_centred_on_the_only_monitor(self):
        program = self.start_program(settings=self.absent_display_settings())
        output = self.x.wait_window(OUTPUT)
        self.assert_windowed_at(output, (480, 270))
        self.assertTrue(program.running(), program.stderr_text())

    def test_automatic_placement_from_a_page_reports_the_single_display_fallback(self):
        session = self.start_console()
        output = self.x.wait_window(OUTPUT)
        placed = session.invoke("place_output_window", {})
        self.assertEqual(placed, {"displayName": "DUMMY0", "isFullscreen": False, "singleDisplayFallback": True,
                                  "x": 0, "y": 0, "width": 1920, "height": 1080})
        self.assert_windowed_at(output, (480, 270))
        self.assertEqual(session.invoke("list_displays"), [DUMMY0])


class TestPlacementWhenTheProjectorGoes(PlacementCase):
    """The monitor that holds the fullscreen output is switched off while the program runs."""

    MONITORS = 2

    def test_the_output_leaves_the_console_in_view_and_waits_for_the_screen_to_be_chosen_again(self):
        session = self.start_console()
        output = self.x.wait_window(OUTPUT)
        operator = self.x.wait_window(OPERATOR)
        self.wait_fullscreen_on_second_monitor(output)
        self.assertIn("_NET_WM_STATE_ABOVE", self.x.wm_state(output))
        wait_until(lambda: console_drawn(self.x.window_image(operator)), 30, what="the console drawn")

        unplugged = time.monotonic()
        self.x.set_monitors(1)
        # Openbox moves the fullscreen output onto the monitor that is left, still fullscreen and
        # on top; the program must take it out of both, so what shows there is the console.
        covering = {"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_ABOVE"}
        wait_until(lambda: not covering & self.x.wm_state(output), 5 - (time.monotonic() - unplugged),
                   what="the output neither fullscreen nor above")
        self.assert_windowed_at(output, (480, 270))
        seen = self.x.window_image(operator)
        if not console_drawn(seen):
            seen.save(artifact_path("unplugged-console.ppm"))
        self.assertTrue(console_drawn(seen), "the console is hidden; what shows there is in e2e-artifacts")
        self.assertTrue(self.x.geometry(operator).mapped)

        # A screen that comes back changes nothing until the console asks for a placement: not
        # once the program has seen it come back, which it has when it lists it.
        self.x.set_monitors(2)
        wait_until(lambda: len(session.invoke("list_displays", {})) == 2, 30, what="two displays listed")
        self.assertEqual(self.frame_origin(output), (480, 270))
        self.assertFalse(covering & self.x.wm_state(output))
        placed = session.invoke("place_output_window", {})
        self.assertEqual(placed, {"displayName": "DUMMY1", "isFullscreen": True, "singleDisplayFallback": False,
                                  "x": 1920, "y": 0, "width": 1280, "height": 1024})
        self.wait_fullscreen_on_second_monitor(output)


class TestPlacementWhenTheOperatorScreenGoes(PlacementCase):
    """The operator's own screen goes while the output is fullscreen on the projector, as when
    the laptop's lid is closed or its cable comes loose."""

    MONITORS = 2

    def test_the_output_becomes_a_framed_window_on_the_projector_and_stays_there_when_the_screen_returns(self):
        session = self.start_console()
        output = self.x.wait_window(OUTPUT)
        self.wait_fullscreen_on_second_monitor(output)

        closed = time.monotonic()
        self.x.switch_off("DUMMY0")
        # The projector is left alone at (0, 0), where openbox keeps the fullscreen output above
        # every window, the console included, which it moves there as well.
        covering = {"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_ABOVE"}
        wait_until(lambda: not covering & self.x.wm_state(output), 5 - (time.monotonic() - closed),
                   what="the output neither fullscreen nor above")
        # The framed window in the middle of the one screen: ((1280 - 960) / 2, (1024 - 540) / 2).
        self.assert_windowed_at(output, (160, 242))

        # The screen that comes back changes nothing until the console places the output: the
        # framed window now stands on the operator's screen, and nothing puts it fullscreen.
        self.x.set_monitors(2)
        # GDK lists a screen that comes back after the others.
        wait_until(lambda: sorted(session.invoke("list_displays"), key=lambda d: d["name"]) == [DUMMY0, DUMMY1], 10,
                   what="the program to see both screens again")
        time.sleep(2)
        self.assertEqual(self.frame_origin(output), (160, 242))
        self.assertEqual(self.x.geometry(output).size, (960, 540))
        self.assertFalse(covering & self.x.wm_state(output))
        placed = session.invoke("place_output_window", {})
        self.assertEqual(placed, {"displayName": "DUMMY1", "isFullscreen": True, "singleDisplayFallback": False,
                                  "x": 1920, "y": 0, "width": 1280, "height": 1024})
        self.wait_fullscreen_on_second_monitor(output)


class TestPlacementSecondScreenOnTheLeft(PlacementCase):
    """The projector left of the primary display: the primary no longer holds (0, 0)."""

    MONITORS = 2

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.x.run(["xrandr", "--output", "DUMMY1", "--pos", "0x0", "--output", "DUMMY0", "--pos", "1280x0",
                   "--primary"])
        cls.x.run(["xrandr", "--query"])

    def test_the_primary_output_is_primary_and_the_output_goes_to_the_other(self):
        session = self.start_console()
        output = self.x.wait_window(OUTPUT)
        operator = self.x.wait_window(OPERATOR)

        def fullscreen_on_the_left():
            geometry = self.x.geometry(output)
            return (geometry.position, geometry.size) == ((0, 0), (1280, 1024)) and (
                "_NET_WM_STATE_FULLSCREEN" in self.x.wm_state(output))

        wait_until(fullscreen_on_the_left, 20, what="the output window fullscreen on DUMMY1, at (0, 0)")
        # The console stays on the primary display, uncovered.
        self.assertGreaterEqual(self.x.geometry(operator).x, 1280)
        displays = {display["name"]: display for display in session.invoke("list_displays")}
        self.assertEqual(displays, {
            "DUMMY0": {"name": "DUMMY0", "isPrimary": True, "x": 1280, "y": 0, "width": 1920, "height": 1080},
            "DUMMY1": {"name": "DUMMY1", "isPrimary": False, "x": 0, "y": 0, "width": 1280, "height": 1024},
        })
        placed = session.invoke("place_output_window", {})
        self.assertEqual(placed, {"displayName": "DUMMY1", "isFullscreen": True, "singleDisplayFallback": False,
                                  "x": 0, "y": 0, "width": 1280, "height": 1024})


if __name__ == "__main__":
    unittest.main()
