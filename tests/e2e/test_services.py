"""The host services from a page of the running program, through WebDriver: folder listing and
file details under the file-access scope, the line readers a page holds open, a settings store
saved and read back from disk, and the message dialog and the folder picker answered from the
keyboard.
"""

import json
import os
import signal
import tempfile
import threading
import unittest

from harness import HostError, LumacastTestCase, command, wait_until

APP_FOLDER = "com.olvarn.lumacast"


class PendingCall:
    """A page call that waits on a dialog: runs in a thread while the test answers the dialog."""

    def __init__(self, call):
        self.outcome = None
        self.thread = threading.Thread(target=self._run, args=(call,), daemon=True)
        self.thread.start()

    def _run(self, call):
        try:
            self.outcome = ("ok", call())
        except Exception as error:  # the test reads it back
            self.outcome = ("error", error)

    def result(self, timeout=30):
        self.thread.join(timeout)
        if self.outcome is None:
            raise AssertionError("the page call did not come back")
        kind, value = self.outcome
        if kind == "error":
            raise value
        return value


class TestServices(LumacastTestCase):
    MONITORS = 2

    def setUp(self):
        self.session = self.start_webdriver()
        self.session.switch_to_title("Lumacast")
        self.env = self.session.driver.env
        self.data = os.path.join(self.env["XDG_DATA_HOME"], APP_FOLDER)

    def make_tree(self):
        root = tempfile.mkdtemp(prefix="lumacast-services-")
        self.addCleanup(lambda: __import__("shutil").rmtree(root, ignore_errors=True))
        os.makedirs(os.path.join(root, "sub"))
        os.makedirs(os.path.join(root, ".dotfolder"))
        for name, content in (("a.jpg", b"\xff\xd8\xff"), ("notes.txt", b"hello"), (".hidden", b"")):
            with open(os.path.join(root, name), "wb") as f:
                f.write(content)
        return root

    def test_list_a_folder_and_read_the_details_of_its_entries(self):
        root = self.make_tree()
        entries = self.session.invoke("fs.read_dir", {"path": root})
        by_name = {entry["name"]: entry for entry in entries}
        self.assertEqual(set(by_name), {"sub", ".dotfolder", "a.jpg", "notes.txt", ".hidden"})
        self.assertEqual(by_name["sub"], {"name": "sub", "isDirectory": True, "isFile": False, "isSymlink": False})

        for name in by_name:
            path = os.path.join(root, name)
            details = self.session.invoke("fs.stat", {"path": path})
            self.assertEqual(details["isDirectory"], os.path.isdir(path), name)
            self.assertEqual(details["isFile"], os.path.isfile(path), name)
            self.assertEqual(details["mtime"], int(os.stat(path).st_mtime_ns // 1_000_000), name)
            if details["isFile"]:
                self.assertEqual(details["size"], os.path.getsize(path), name)

        # The web view's own data folder may be named, but nothing inside it.
        web = os.path.join(self.env["XDG_DATA_HOME"], APP_FOLDER, "EBWebView")
        wait_until(lambda: os.path.isdir(web), 20, what="the web view's data folder")
        self.assertIsInstance(self.session.invoke("fs.read_dir", {"path": web}), list)
        inside = os.path.join(web, "anything")
        with self.assertRaises(HostError) as refused:
            self.session.invoke("fs.stat", {"path": inside})
        self.assertEqual(str(refused.exception), "forbidden path: " + inside)

        # Operations outside the permission set never reach a service.
        with self.assertRaises(HostError) as refused:
            self.session.invoke("fs.write_file", {"path": os.path.join(root, "new"), "data": [1]})
        self.assertIn("fs.write_file", str(refused.exception))
        self.assertFalse(os.path.exists(os.path.join(root, "new")))
        # Granted operations of services this program does not offer fail plainly.
        with self.assertRaises(HostError) as refused:
            self.session.invoke("menu.new", {})
        self.assertEqual(str(refused.exception), "menu.new is not supported")

    def test_save_and_reload_a_store(self):
        rid = self.session.invoke("store.load", {"path": "e2e-store.json"})
        self.session.invoke("store.set", {"rid": rid, "key": "settings", "value": {"transitionMs": 250}})
        self.session.invoke("store.save", {"rid": rid})
        path = os.path.join(self.data, "e2e-store.json")
        with open(path) as f:
            self.assertEqual(f.read(), '{\n  "settings": {\n    "transitionMs": 250\n  }\n}')

        with open(path, "w") as f:
            json.dump({"settings": {"transitionMs": 900}}, f)
        self.session.invoke("store.reload", {"rid": rid})
        self.assertEqual(self.session.invoke("store.get", {"rid": rid, "key": "settings"}),
                         [{"transitionMs": 900}, True])
        self.assertEqual(self.session.invoke("store.load", {"path": "e2e-store.json"}), rid)

    def test_open_stores_are_written_when_the_program_ends(self):
        rid = self.session.invoke("store.load", {"path": "at-exit.json"})
        self.session.invoke("store.set", {"rid": rid, "key": "unsaved", "value": [1, 2]})
        path = os.path.join(self.data, "at-exit.json")
        self.assertFalse(os.path.exists(path))
        for title in ("Lumacast Output", "Lumacast"):
            self.x.close_window(self.x.wait_window(title))
        wait_until(lambda: os.path.exists(path), 20, what="the store written at exit")
        with open(path) as f:
            self.assertEqual(json.load(f), {"unsaved": [1, 2]})

    def open_line_readers(self, path, count):
        """Opens `count` line readers from the current page at once; how many calls gave each answer."""
        return self.session.execute_async(
            "const [path, count, done] = arguments; const calls = [];"
            "for (let i = 0; i < count; i++) calls.push(window.webkit.messageHandlers.lumacast"
            "  .postMessage({cmd: 'fs.open_lines', args: {path}}).then(() => 'ok', error => error.message));"
            "Promise.all(calls).then(answers => { const counts = {};"
            "  for (const a of answers) counts[a] = (counts[a] || 0) + 1; done(counts); });",
            path, count)

    def test_a_page_holds_at_most_64_line_readers_and_they_close_when_it_ends(self):
        notes = os.path.join(self.make_tree(), "notes.txt")
        host = next(pid for pid in self.session.driver.program_pids() if command(pid).startswith("lumacast"))

        def held():
            """The host's descriptors open on the file."""
            fds = f"/proc/{host}/fd"
            targets = []
            for fd in os.listdir(fds):
                try:
                    targets.append(os.readlink(os.path.join(fds, fd)))
                except OSError:  # closed meanwhile
                    pass
            return targets.count(notes)

        full = (f"cannot open {notes}: the page already holds 64 line readers open; "
                "each closes when it is read to its end")

        def open_in_console():
            self.session.switch_to_title("Lumacast")
            wait_until(lambda: self.session.execute("return document.readyState === 'complete'"), 30,
                       what="the console's page")
            self.assertEqual(self.open_line_readers(notes, 100), {"ok": 64, full: 36})
            self.assertEqual(held(), 64)

        # The page loaded again holds as many as the first.
        open_in_console()
        self.session.execute("location.reload();")
        wait_until(lambda: held() == 0, 20, what="the reloaded page's line readers closed")
        open_in_console()

        # The output window's page counts its own.
        self.session.switch_to_title("Lumacast Output")
        self.assertEqual(self.open_line_readers(notes, 3), {"ok": 3})
        self.assertEqual(held(), 64 + 3)
        self.x.close_window(self.x.wait_window("Lumacast Output"))
        wait_until(lambda: held() == 64, 20, what="the closed window's line readers closed")

        # Last, since the driver ends its session when a page's process ends.
        self.session.switch_to_title("Lumacast")
        page, _ = self.session.driver.web_processes(self.session)
        os.kill(page, signal.SIGKILL)
        wait_until(lambda: held() == 0, 20, what="the ended page's line readers closed")

    def dialog_window(self, title, known=()):
        def find():
            found = [w for w in self.x.find_windows(title) if w not in known and self.x.geometry(w).mapped]
            return found[0] if found else None
        return wait_until(find, 30, interval=0.2, what=f"a dialog titled {title!r}")

    def answer(self, dialog, key, pending):
        """Presses `key` in the dialog, as a person would, until the waiting page call comes back.

        A dialog the window manager has just mapped may not take keys yet (not focused, or not
        drawn), and a press it misses is lost; so the key goes again until the call returns.
        """
        def answered():
            # The dialog takes keys once it has the focus; real key presses, as a person's.
            self.x.activate(dialog)
            self.x.run(["xdotool", "key", "--clearmodifiers", key])
            pending.thread.join(3)
            return pending.outcome is not None

        wait_until(answered, 60, interval=0, what=f"the dialog to take {key}")

    def test_confirm_through_the_message_dialog(self):
        question = PendingCall(lambda: self.session.invoke(
            "dialog.message", {"message": "Clear all settings?", "title": "E2E question", "buttons": "YesNo"}))
        dialog = self.dialog_window("E2E question")
        # The dialog belongs to the window whose page asked for it.
        self.assertEqual(self.x.transient_for(dialog), self.x.wait_window("Lumacast"))
        self.answer(dialog, "alt+y", question)
        self.assertIs(question.result(), True)

        # Closing the dialog answers no.
        question = PendingCall(lambda: self.session.invoke(
            "dialog.message", {"message": "Again?", "title": "E2E question", "buttons": "YesNo"}))
        self.answer(self.dialog_window("E2E question"), "Escape", question)
        self.assertIs(question.result(), False)

        # The page's own confirm() shows the same dialog and answers with a promise.
        operators = self.x.find_windows("Lumacast")
        confirmed = PendingCall(lambda: self.session.execute_async(
            "const done = arguments[0]; window.confirm('Proceed?').then(done, e => done('error: ' + e));"))
        self.answer(self.dialog_window("Lumacast", known=operators), "alt+o", confirmed)
        self.assertIs(confirmed.result(), True)

    def pick_folder(self):
        return PendingCall(lambda: self.session.invoke(
            "dialog.open", {"title": "E2E folder", "directory": True, "multiple": False}))

    def test_the_folder_picker_starts_in_the_home_folder_and_takes_a_typed_path(self):
        # "Open" straight away chooses the folder on show.
        picked = self.pick_folder()
        self.answer(self.dialog_window("E2E folder"), "alt+o", picked)
        self.assertEqual(picked.result(), self.session.driver.home)

        # A path typed into the picker is taken, by "Open" and by Enter alike.
        for key in ("alt+o", "Return"):
            with self.subTest(key=key):
                typed = tempfile.mkdtemp(prefix="lumacast-typed-")
                self.addCleanup(os.rmdir, typed)
                picked = self.pick_folder()
                dialog = self.dialog_window("E2E folder")
                self.x.activate(dialog)
                self.x.run(["xdotool", "type", "--clearmodifiers", "--delay", "20", "--", typed])
                self.answer(dialog, key, picked)
                self.assertEqual(picked.result(), typed)

    def test_a_cancelled_folder_picker_answers_null(self):
        picked = self.pick_folder()
        picker = self.dialog_window("E2E folder")
        self.assertEqual(self.x.transient_for(picker), self.x.wait_window("Lumacast"))
        self.answer(picker, "Escape", picked)
        self.assertIsNone(picked.result())


if __name__ == "__main__":
    unittest.main()
