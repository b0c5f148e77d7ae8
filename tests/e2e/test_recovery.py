"""A window whose web process ends while the program runs, as a crash of the engine or the
kernel's memory killer would end it, on the real program driven by keys.

Each view has a WebKitWebProcess of its own. Which one serves which window is asked of the pages
through WebDriver: the process of a page that fills a large buffer is the one that grows. The
driver ends its session with the first page process that ends, so from there on keys alone drive
the program. A page loaded again gets a new process, which is the one that was not there before.

WebKit ends the whole program when a web process dies before it has reported in to the engine,
so a page's process is killed only once the page has answered.
"""

import json
import os
import signal
import time
import unittest

from harness import (HarnessError, changed_pixels, close_to, command, settings_path, wait_fullscreen_on_second,
                     wait_until)
from media import MediaTestCase, solid_picture

RED = (255, 0, 0)
BLACK = (0, 0, 0)

# How soon after its web process ends a window must answer again.
RECOVERY_S = 15

GIVEN_UP = "it has ended 3 times within a minute, so its page is not loaded again"


def ended_line(window):
    return f"lumacast: the web process of the {window} window crashed; its page is loaded again"


class TestRecovery(MediaTestCase):
    @staticmethod
    def make_media(folder):
        """One solid picture, so that → and B give the same picture each time they are pressed."""
        solid_picture(os.path.join(folder, "red.png"), "red")

    def start(self):
        """The test-only build under WebKitWebDriver on the media folder, its output fullscreen on
        DUMMY1, and the web process of each window; answers the session."""
        session = self.start_webdriver(settings=self.settings())
        self.program, self.driver = None, session.driver
        self.find_windows()
        self.processes = {}
        for window, title in (("operator", "Lumacast"), ("output", "Lumacast Output")):
            session.switch_to_title(title)
            self.processes[window], _ = self.driver.web_processes(session)
        self.assertNotEqual(self.processes["operator"], self.processes["output"])
        self.host = next(pid for pid in self.driver.program_pids() if command(pid) == "lumacast-automa")
        self.ends = {"operator": 0, "output": 0}
        return session

    def settings(self):
        return {"folders": [self.media], "transitionMs": 0}

    def find_windows(self):
        self.operator = self.x.wait_window("Lumacast")
        self.output = self.x.wait_window("Lumacast Output")
        wait_fullscreen_on_second(self.x, self.output, 30)

    def log(self):
        """What the program has written on standard error (under the driver, with its own lines)."""
        return self.program.stderr_text() if self.program else self.driver.log_text()

    def kill(self, *windows):
        """Kills the web processes of the windows."""
        for window in windows:
            os.kill(self.processes[window], signal.SIGKILL)
            self.ends[window] += 1

    def check_replaced(self, *windows):
        """The host said once for each end which window's process ended; new processes replace them."""
        for window in windows:
            wait_until(lambda: self.log().count(ended_line(window)) == self.ends[window], 10,
                       what=f"the host telling that the {window} window's web process ended")
        known = set(self.processes.values())
        started = wait_until(lambda: set(self.web_processes()) - known, RECOVERY_S, what="the new web processes")
        self.assertEqual(len(started), len(windows))
        # Pages that load again at the same moment may start their processes in either order;
        # only a single one is followed further.
        if len(windows) == 1:
            self.processes[windows[0]] = started.pop()

    def web_processes(self):
        return [pid for pid in self.driver.program_pids() if command(pid) == "WebKitWebProces"]

    def centre(self):
        g = self.x.geometry(self.output)
        return self.x.pixel(g.x + g.width // 2, g.y + g.height // 2)

    def shows(self, colour):
        return close_to(self.centre(), colour, tolerance=12)

    def press_until_shown(self, key, colour, deadline):
        """Presses `key` in the console, once a second, until the output shows `colour`. A press
        that comes before the page is ready does nothing; a second one of the same key does
        nothing more than the first."""
        while True:
            self.x.activate(self.operator)
            self.x.press(key)
            try:
                wait_until(lambda: self.shows(colour), 1)
                return
            except HarnessError:
                pass
            if time.monotonic() > deadline:
                self.fail(f"{key} in the console did not project {colour} within {RECOVERY_S} s: "
                          f"the output shows {self.centre()}\n{self.log()}")

    def press_until_console_changes(self, key):
        """Presses `key` in the console until its window shows something else: it has answered."""
        def changed():
            self.x.activate(self.operator)
            before = self.x.window_image(self.operator)
            self.x.press(key)
            try:
                return wait_until(lambda: changed_pixels(before, self.x.window_image(self.operator)), 2)
            except HarnessError:
                return 0
        wait_until(changed, RECOVERY_S, what=f"the console answering {key}")

    def test_each_window_loads_its_page_again_when_its_web_process_is_killed(self):
        self.start()
        with open(settings_path(self.driver.env)) as f:
            stored = json.load(f)
        self.press_until_shown("Right", RED, time.monotonic() + 60)

        with self.subTest("the console's process"):
            killed = time.monotonic()
            self.kill("operator")
            # The output keeps the picture: only a console that answers again blacks it out.
            self.press_until_shown("b", BLACK, killed + RECOVERY_S)
            self.press_until_shown("Right", RED, killed + RECOVERY_S)
            self.check_replaced("operator")

        with self.subTest("the output's process"):
            killed = time.monotonic()
            self.kill("output")
            wait_until(lambda: self.shows(BLACK), RECOVERY_S, what="the output black again")
            self.press_until_shown("Right", RED, killed + RECOVERY_S)
            self.check_replaced("output")

        with self.subTest("both at once"):
            killed = time.monotonic()
            self.kill("operator", "output")
            wait_until(lambda: self.shows(BLACK), RECOVERY_S, what="the output black again")
            self.press_until_shown("Right", RED, killed + RECOVERY_S)
            self.check_replaced("operator", "output")

        self.assertTrue(running(self.host))
        with open(settings_path(self.driver.env)) as f:
            self.assertEqual(json.load(f), stored)
        self.assertNotIn("not loaded again", self.log())

    def test_a_page_whose_process_ends_three_times_within_a_minute_is_not_loaded_again(self):
        self.start()
        self.press_until_shown("Right", RED, time.monotonic() + 60)
        for _ in range(2):
            killed = time.monotonic()
            self.kill("output")
            # The page loaded again has answered once it shows a projection: its process has
            # reported in, and may be killed in its turn.
            wait_until(lambda: self.shows(BLACK), RECOVERY_S, what="the output black again")
            self.press_until_shown("Right", RED, killed + RECOVERY_S)
            self.check_replaced("output")

        self.kill("output")
        # The picture on show goes with the page: the window shows its own black background,
        # not the last frame of the view.
        wait_until(lambda: self.shows(BLACK), 5, what="the output black once its page is given up")
        wait_until(lambda: GIVEN_UP in self.log(), 10, what="the host giving up on the output's page")
        self.assertTrue(self.x.window_image(self.output).is_uniform(BLACK))

        # The console goes on; what it projects loads no page and no process in the output.
        for key in ("b", "Right"):
            with self.subTest(key=key):
                self.press_until_console_changes(key)
                self.assertTrue(self.x.window_image(self.output).is_uniform(BLACK))
                self.assertEqual(self.web_processes(), [self.processes["operator"]])
        self.assertTrue(running(self.host))

    def test_windows_the_program_closes_are_not_taken_for_crashes(self):
        # The shipped program, whose exit code is its own.
        self.program = program = self.start_program(settings=self.settings())
        self.find_windows()
        self.press_until_shown("Right", RED, time.monotonic() + 60)
        self.x.close_window(self.output)
        self.x.wait_gone("Lumacast Output")
        self.x.close_window(self.operator)
        self.assertEqual(program.wait(timeout=30), 0)
        self.assertNotIn("web process", program.stderr_text())

    def test_a_dialog_the_console_asked_for_closes_with_its_page(self):
        session = self.start()
        session.switch_to_title("Lumacast")
        # Not awaited: the call stays open until the dialog is answered.
        session.execute("window.webkit.messageHandlers.lumacast.postMessage(JSON.stringify("
                        "{cmd: 'dialog.message', args: {message: 'Clear?', title: 'Question', buttons: 'YesNo'}}))")
        self.x.wait_window("Question")
        # WebDriver ends its session with the page's process, so keys alone tell from here on.
        killed = time.monotonic()
        self.kill("operator")
        self.x.wait_gone("Question", timeout=RECOVERY_S)
        self.press_until_shown("Right", RED, killed + RECOVERY_S)


def running(pid):
    """Whether a process is there and has not ended (a zombie has)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


if __name__ == "__main__":
    unittest.main()
