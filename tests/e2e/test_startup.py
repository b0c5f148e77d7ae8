"""Start-up: both windows, both pages, a host call, an event between windows, and closing."""

import os
import subprocess
import time
import unittest

from harness import SOURCE_DIR, LumacastTestCase, HostError, artifact_path, console_drawn, wait_until

OPERATOR = "Lumacast"
OUTPUT = "Lumacast Output"
BLACK = (0, 0, 0)


class StartupChecks:
    """Cases that hold with one monitor and with two."""

    def start_and_wait(self):
        program = self.start_program()
        operator = self.x.wait_window(OPERATOR)
        output = self.x.wait_window(OUTPUT)
        return program, operator, output

    def test_operator_window_is_a_framed_task_bar_window_that_draws_its_page(self):
        program, operator, _ = self.start_and_wait()
        self.assertEqual(self.x.geometry(operator).size, (1280, 800))
        self.assertTrue(self.x.has_frame(operator), self.x.frame_extents(operator))
        self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", self.x.wm_state(operator))
        wait_until(lambda: console_drawn(self.x.window_image(operator)), 60, what="the console to draw")
        self.x.screenshot(artifact_path(f"startup-{self.MONITORS}-monitors.png"))
        self.assertTrue(program.running(), program.stderr_text())

    def test_output_window_is_black_and_out_of_the_task_bar(self):
        _, _, output = self.start_and_wait()
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", self.x.wm_state(output))

        # With one monitor the output is an ordinary framed window that the operator window
        # may cover, so it is brought to the front before each look at its area.
        def black():
            self.x.raise_window(output)
            return self.x.window_image(output).is_uniform(BLACK)

        wait_until(black, 60, interval=0.5, what="a black output window")

    def test_closing_the_operator_window_leaves_the_output_and_closing_both_ends_with_0(self):
        program, operator, output = self.start_and_wait()
        self.x.close_window(operator)
        self.x.wait_gone(OPERATOR)
        # Give a wrongly ending process the time to end before looking.
        time.sleep(1.0)
        self.assertTrue(program.running(), program.stderr_text())
        self.assertEqual(self.x.find_windows(OUTPUT), [output])

        self.x.close_window(output)
        self.assertEqual(program.wait(timeout=30), 0, program.stderr_text())
        self.assertEqual(self.x.find_windows(OUTPUT), [])


class TestStartupTwoMonitors(StartupChecks, LumacastTestCase):
    MONITORS = 2

    def test_output_window_is_undecorated_and_above(self):
        _, _, output = self.start_and_wait()
        # The start-up placement fills the second monitor; the window stays frameless and on
        # top before and after it.
        wait_until(lambda: "_NET_WM_STATE_ABOVE" in self.x.wm_state(output), 15, what="keep-above")
        self.assertFalse(self.x.has_frame(output), self.x.frame_extents(output))

    def test_both_windows_carry_the_32_pixel_program_icon(self):
        _, operator, output = self.start_and_wait()
        rgba = subprocess.run(["convert", os.path.join(SOURCE_DIR, "icons", "32x32.png"), "rgba:-"],
                              capture_output=True, check=True).stdout
        expected = [a << 24 | r << 16 | g << 8 | b
                    for r, g, b, a in zip(rgba[0::4], rgba[1::4], rgba[2::4], rgba[3::4])]
        for window in (operator, output):
            self.assertEqual(self.x.wm_icons(window), [(32, 32, expected)])


class TestStartupOneMonitor(StartupChecks, LumacastTestCase):
    MONITORS = 1


class TestPageBridge(LumacastTestCase):
    MONITORS = 2

    def test_a_host_call_round_trips(self):
        session = self.start_webdriver()
        session.switch_to_title(OPERATOR)
        self.assertIsNone(session.invoke("event.emit", {"event": "e2e-nobody-listens", "payload": 1}))
        self.assertIs(session.invoke("path_exists", {"path": "/"}), True)
        self.assertIs(session.invoke("path_exists", {"path": "/no/such/path/for/lumacast"}), False)

    def test_an_unknown_command_is_refused_by_name(self):
        session = self.start_webdriver()
        session.switch_to_title(OPERATOR)
        with self.assertRaises(HostError) as raised:
            session.invoke("e2e_no_such_command", {})
        self.assertIn("command e2e_no_such_command not found", str(raised.exception))

    def test_an_event_emitted_in_one_window_reaches_a_listener_in_the_other(self):
        session = self.start_webdriver()
        session.switch_to_title(OUTPUT)
        # Record what the host delivers to this window, then register it as a listener.
        session.execute(
            "const globals = window.__LUMACAST__;"
            "const previous = globals.deliver;"
            "window.__e2eReceived = [];"
            "globals.deliver = (event, payload) => {"
            "  if (event === 'e2e-probe') window.__e2eReceived.push(payload);"
            "  if (previous) previous(event, payload);"
            "};")
        session.invoke("event.listen", {"event": "e2e-probe", "handler": 424242})

        payload = {"text": "hello from the console", "n": [1, 2.5, None, True], "nested": {"k": "v"}}
        session.switch_to_title(OPERATOR)
        session.invoke("event.emit", {"event": "e2e-probe", "payload": payload})

        session.switch_to_title(OUTPUT)
        received = wait_until(lambda: session.execute("return window.__e2eReceived;"), 15,
                              what="the event in the output window")
        self.assertEqual(received, [payload])


if __name__ == "__main__":
    unittest.main()
