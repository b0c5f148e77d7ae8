"""The operator's settings when the program's data folder cannot be made: the program starts all
the same, the console says that the settings could not be saved and why, standard error says so
once for each failed save, and the first save that succeeds writes the record as it stands. And
when what stands at the settings file's path is no file to read: it is moved aside, standard
error says so once, and the run saves as on a first start.
"""

import json
import os
import socket
import stat
import unittest

from harness import LumacastTestCase, WebDriver, artifact_path, click_control, settings_path, wait_until

NOTICES = "return [...document.querySelectorAll('header span')].map((e) => e.textContent.trim())"


class SettingsStoreCase(LumacastTestCase):
    """The program under WebDriver, started once `prepare` has laid out its home and data folders."""

    MONITORS = 2

    def prepare(self):
        pass

    def setUp(self):
        super().setUp()
        self.driver = WebDriver(self.x)
        self.prepare()
        self.settings_file = settings_path(self.driver.env)
        self.driver.start()
        self.addCleanup(self.driver.stop)
        self.session = self.driver.new_session()
        self.addCleanup(self.session.close)
        self.session.switch_to_title("Lumacast")
        self.operator = self.x.wait_window("Lumacast")


class TestSettingsThatCannotBeSaved(SettingsStoreCase):
    def prepare(self):
        # A plain file where the data folder's parent should be: nothing below it can be made.
        self.blocker = os.path.join(self.driver.home, "blocked")
        with open(self.blocker, "w") as f:
            f.write("not a folder")
        self.driver.env["XDG_DATA_HOME"] = os.path.join(self.blocker, "share")

    def save_failures(self):
        """The lines of the program's standard error that tell of a failed save."""
        return [line for line in self.driver.log_text().split("\n") if "could not be saved" in line]

    def notices(self):
        return self.session.execute(NOTICES)

    def click(self, selector, text):
        click_control(self.x, self.session, self.operator, selector, text)

    def test_the_console_and_standard_error_tell_of_each_failed_save_until_one_succeeds(self):
        line = f"lumacast: the settings could not be saved to {self.settings_file}: Not a directory"
        notice = "Settings could not be saved: Not a directory"

        # The first run saves its defaults at once; that save fails.
        wait_until(lambda: notice in self.notices(), 60, what="the notice of the failed save")
        wait_until(lambda: self.save_failures() == [line], 15, what="one line on standard error")

        # The operator changes the transition time by hand; every keystroke saves, and fails.
        self.x.activate(self.operator)
        self.click("header button", "Settings")
        self.click("input[type=number]", "")
        self.x.press("ctrl+a", "9", "0")
        wait_until(lambda: self.session.execute("return document.querySelector('input[type=number]').value") == "90",
                   15, what="the new duration in its field")
        wait_until(lambda: len(self.save_failures()) == 3, 15, what="a line for each failed save")
        self.assertEqual(self.save_failures(), [line] * 3)
        self.assertEqual(self.notices().count(notice), 1)
        self.x.screenshot(artifact_path("settings-not-saved.png"))

        # Once the folder can be made, the next change is saved whole and the notice goes.
        os.remove(self.blocker)
        self.x.press("0")
        wait_until(lambda: notice not in self.notices(), 15, what="the notice to go")
        with open(self.settings_file) as f:
            saved = json.load(f)["settings"]
        self.assertEqual(saved["transitionMs"], 900)
        self.assertEqual(set(saved), {"folders", "outputDisplayName", "transitionMs", "scaleMode", "playlist"})
        self.assertEqual(len(self.save_failures()), 3)


class TestASettingsFileThatIsASocket(SettingsStoreCase):
    def prepare(self):
        settings_file = settings_path(self.driver.env)
        os.makedirs(os.path.dirname(settings_file))
        # A socket does not even open as a file; what listens there is of no account.
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(settings_file)
        listener.close()

    def saved_settings(self):
        try:
            if not stat.S_ISREG(os.lstat(self.settings_file).st_mode):
                return None
        except FileNotFoundError:  # moved aside, not saved yet
            return None
        with open(self.settings_file) as f:
            return json.load(f)["settings"]

    def test_it_is_moved_aside_and_the_run_saves_as_a_first_one(self):
        # Nothing was stored, so the console saves its defaults at once.
        saved = wait_until(self.saved_settings, 60, what="the defaults saved in a file of their own")
        self.assertEqual(saved["transitionMs"], 400)
        folder = os.path.dirname(self.settings_file)
        kept = [name for name in os.listdir(folder) if name.startswith("settings.json.unreadable-")]
        self.assertEqual(len(kept), 1)
        self.assertTrue(stat.S_ISSOCK(os.lstat(os.path.join(folder, kept[0])).st_mode))
        told = [line for line in self.driver.log_text().split("\n") if line.startswith("lumacast:")]
        self.assertEqual(told, [f"lumacast: the store {self.settings_file} could not be read (No such device or "
                                f"address); it is kept as {os.path.join(folder, kept[0])} and the store starts afresh"])

        # A change is saved, and the header tells of no failure.
        self.x.activate(self.operator)
        click_control(self.x, self.session, self.operator, "header button", "Settings")
        click_control(self.x, self.session, self.operator, "input[type=number]", "")
        self.x.press("ctrl+a", "9", "0")
        wait_until(lambda: (self.saved_settings() or {}).get("transitionMs") == 90, 15, what="the change saved")
        notices = self.session.execute(NOTICES)
        self.assertFalse([n for n in notices if "could not be saved" in n], notices)


if __name__ == "__main__":
    unittest.main()
