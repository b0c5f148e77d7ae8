"""A window whose web process ends while the program runs, as a crash of the engine or the
kernel's memory killer would end it, on the real program driven by keys.

Each view has a WebKitWebProcess of its own, started as the view loads its page: the console's
window is made first and the output's second, so of the program's first two web processes the
console's is the older. A page loaded again gets a new process, which is the one that was not
there before.
"""

import json
import os
import signal
import time
import unittest

from harness import HarnessError, close_to, command, descendants, settings_path, wait_fullscreen_on_second, wait_until
from media import MediaTestCase, solid_picture

RED = (255, 0, 0)
BLACK = (0, 0, 0)

# How soon after its web process ends a window must answer again.
RECOVERY_S = 15


def ended_line(window):
    return f"lumacast: the web process of the {window} window crashed; its page is loaded again"


class TestRecovery(MediaTestCase):
    @staticmethod
    def make_media(folder):
        """One solid picture, so that → and B give the same picture each time they are pressed."""
        solid_picture(os.path.join(folder, "red.png"), "red")

    def start(self, webdriver=False):
        """The program on the media folder, its output fullscreen on DUMMY1; with `webdriver`, the
        test-only build under WebKitWebDriver, whose session is answered."""
        settings = {"folders": [self.media], "transitionMs": 0}
        session = None
        if webdriver:
            session = self.start_webdriver(settings=settings)
            self.program = None
            root = session.driver.process.pid
        else:
            self.program = self.start_program(settings=settings)
            root = self.program.pid
        self.operator = self.x.wait_window("Lumacast")
        self.output = self.x.wait_window("Lumacast Output")
        wait_fullscreen_on_second(self.x, self.output, 30)
        console, output = wait_until(lambda: web_processes(root), 30, what="two web processes")
        self.processes = {"operator": console, "output": output}
        self.ends = {"operator": 0, "output": 0}
        return session

    def kill(self, *windows):
        """Kills the web processes of the windows."""
        for window in windows:
            os.kill(self.processes[window], signal.SIGKILL)
            self.ends[window] += 1

    def check_replaced(self, *windows):
        """The host said once for each end which window's process ended; new processes replace them."""
        for window in windows:
            wait_until(lambda: self.program.stderr_text().count(ended_line(window)) == self.ends[window], 10,
                       what=f"the host telling that the {window} window's web process ended")
        known = set(self.processes.values())
        started = wait_until(lambda: set(web_processes(self.program.pid) or []) - known, RECOVERY_S,
                             what="the new web processes")
        self.assertEqual(len(started), len(windows))
        # Pages that load again at the same moment may start their processes in either order;
        # only a single one is followed further.
        if len(windows) == 1:
            self.processes[windows[0]] = started.pop()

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
                wrote = self.program.stderr_text() if self.program else ""
                self.fail(f"{key} in the console did not project {colour} within {RECOVERY_S} s: "
                          f"the output shows {self.centre()}\n{wrote}")

    def test_each_window_loads_its_page_again_when_its_web_process_is_killed(self):
        self.start()
        with open(settings_path(self.program.env)) as f:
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

        self.assertTrue(self.program.running())
        with open(settings_path(self.program.env)) as f:
            self.assertEqual(json.load(f), stored)
        self.assertNotIn("not loaded again", self.program.stderr_text())

    def test_a_page_whose_process_ends_three_times_within_a_minute_is_not_loaded_again(self):
        self.start()
        # WebKit ends the whole program (its "readPIDFromPeer" error) when a process that it
        # starts dies before it has reported in: each process is given time to come up.
        self.press_until_shown("Right", RED, time.monotonic() + 60)
        for _ in range(2):
            self.kill("output")
            self.check_replaced("output")
            time.sleep(2)
        self.kill("output")
        wait_until(lambda: "it has ended 3 times within a minute, so its page is not loaded again"
                   in self.program.stderr_text(), 10, what="the host giving up on the output's page")
        time.sleep(3)
        left = [pid for pid in descendants(self.program.pid) if command(pid) == "WebKitWebProces"]
        self.assertEqual(left, [self.processes["operator"]])
        self.assertTrue(self.program.running())

    def test_windows_the_program_closes_are_not_taken_for_crashes(self):
        self.start()
        self.press_until_shown("Right", RED, time.monotonic() + 60)
        self.x.close_window(self.output)
        self.x.wait_gone("Lumacast Output")
        self.x.close_window(self.operator)
        self.assertEqual(self.program.wait(timeout=30), 0)
        self.assertNotIn("web process", self.program.stderr_text())

    def test_a_dialog_the_console_asked_for_closes_with_its_page(self):
        session = self.start(webdriver=True)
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


def web_processes(root):
    """The two web processes below `root`, oldest first; None while there are not two."""
    found = sorted(pid for pid in descendants(root) if command(pid) == "WebKitWebProces")
    return found if len(found) == 2 else None


if __name__ == "__main__":
    unittest.main()
