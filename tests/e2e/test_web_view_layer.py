"""The web-view layer: the page scheme's answers, navigation limits, the page bridge's edges,
and start-up failures that end the program with code 101."""

import os
import subprocess
import tempfile
import time
import unittest

from harness import LumacastTestCase, HostError, program_path, wait_until

OPERATOR = "Lumacast"
OUTPUT = "Lumacast Output"

# Fetches a page-scheme path from the current page and reports status, type and headers.
FETCH = (
    "const [path, done] = arguments;"
    "fetch(path).then(async r => done({status: r.status, type: r.headers.get('content-type'),"
    "  csp: r.headers.get('content-security-policy'), length: (await r.arrayBuffer()).byteLength}),"
    "  e => done({error: String(e)}));"
)


class OperatorPageCase(LumacastTestCase):
    """Each test starts on the operator window's page through WebDriver."""

    MONITORS = 2

    def setUp(self):
        super().setUp()
        self.session = self.start_webdriver()
        self.session.switch_to_title(OPERATOR)


class TestPageScheme(OperatorPageCase):
    def fetch(self, path):
        return self.session.execute_async(FETCH, path)

    def test_every_page_file_is_served_with_its_type_and_no_policy(self):
        assets = self.session.execute(
            "return [...document.querySelectorAll('script[src], link[href]')]"
            ".map(e => new URL(e.src || e.href).pathname);")
        self.assertTrue(any(a.endswith(".js") for a in assets), assets)
        self.assertTrue(any(a.endswith(".css") for a in assets), assets)
        expected = {".js": "text/javascript", ".css": "text/css", ".html": "text/html", ".svg": "image/svg+xml"}
        for path in assets + ["/index.html", "/output.html", "/icons.svg", "/favicon.svg"]:
            with self.subTest(path=path):
                answer = self.fetch(path)
                self.assertEqual(answer["status"], 200, answer)
                self.assertEqual(answer["type"], expected[os.path.splitext(path)[1]])
                self.assertIsNone(answer["csp"])
                self.assertGreater(answer["length"], 0)

    def test_a_path_the_table_lacks_is_404(self):
        for path in ["/no-such-file.js", "/INDEX.html", "/assets/"]:
            with self.subTest(path=path):
                self.assertEqual(self.fetch(path)["status"], 404)

    def test_the_page_learns_the_local_file_prefix_at_document_start(self):
        prefix = self.session.execute("return window.__LUMACAST__.localFilePrefix;")
        self.assertRegex(prefix, r"^http://127\.0\.0\.1:\d+/[^/]+/$")

    def test_navigation_away_and_new_windows_are_refused(self):
        handles = sorted(self.session.handles())
        self.session.execute("location.href = 'https://example.com/';")
        self.session.execute("window.__opened = window.open('lumacast://localhost/output.html');")
        time.sleep(2)
        self.assertEqual(self.session.execute("return location.href;"), "lumacast://localhost/index.html")
        self.assertEqual(sorted(self.session.handles()), handles)
        self.assertEqual(len(self.x.find_windows(OUTPUT)), 1)


class TestPageBridgeEdges(OperatorPageCase):
    def post(self, expression):
        """Posts a raw message to the bridge and reports how its promise settled."""
        return self.session.execute_async(
            "const done = arguments[0];"
            f"window.webkit.messageHandlers.lumacast.postMessage({expression})"
            "  .then(text => done({ok: true, value: JSON.parse(text)}), error => done({ok: false, error: String(error)}));")

    def test_malformed_messages_are_refused_with_a_reason(self):
        for expression in ["'path_exists'", "{args: {}}", "{cmd: 5}", "null"]:
            with self.subTest(message=expression):
                answer = self.post(expression)
                self.assertFalse(answer["ok"], answer)
                self.assertTrue(answer["error"], answer)

    def test_calls_too_deep_or_not_json_are_refused_and_the_host_answers_on(self):
        # Written in the page and sent as text, as the bridge sends a call. 100,000 levels
        # overflowed the host's stack where it copied or wrote the value.
        deep = "'['.repeat(100000) + ']'.repeat(100000)"
        too_deep = "a page call nests deeper than 512 levels"
        not_json = "a page call's text is not valid JSON: "
        not_text = "a page call is not valid text: it holds an unpaired UTF-16 surrogate"
        cases = [
            (f"'{{\"cmd\":\"nothing\",\"junk\":' + {deep} + '}}'", too_deep, ""),
            (f"'{{\"cmd\":\"event.emit\",\"args\":{{\"event\":\"e2e\",\"payload\":' + {deep} + '}}}}'",
             too_deep, ""),
            # JSON.stringify writes a lone surrogate as an escape that no JSON text may hold.
            ("JSON.stringify({cmd: 'store.set', args: {rid: 1, key: '\\ud800', value: 1}})", not_json,
             "surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"),
            # Text that holds the lone surrogate itself.
            ("'{\"cmd\":\"path_exists\",\"args\":{\"path\":\"\\ud800\"}}'", not_text, ""),
            # Stored with two-space indentation, what 32,766 levels set took 2 GB.
            ("'{\"cmd\":\"store.set\",\"args\":{\"rid\":1,\"key\":\"k\",\"value\":' + '['.repeat(511) + "
             "']'.repeat(511) + '}}'", too_deep, ""),
        ]
        for expression, error, detail in cases:
            with self.subTest(message=expression[:70]):
                answer = self.post(expression)
                self.assertFalse(answer["ok"], answer)
                # The page's promise rejects with an Error whose message is the host's text.
                self.assertTrue(answer["error"].startswith("Error: " + error), answer)
                self.assertIn(detail, answer["error"])
        self.assertTrue(self.post("{cmd: 'list_displays'}")["ok"])

    def test_a_call_is_read_to_its_end_and_its_name_matches_exactly(self):
        # The engine's own UTF-8 of a string ends at an unpaired surrogate, a C string at a NUL:
        # what came before is a call of its own, which must not run.
        not_text = "is not valid text: it holds an unpaired UTF-16 surrogate"
        call = '{"cmd":"path_exists","args":{"path":"/"}}'
        cases = [
            (f"'{call}\\ud800 junk'", "a page call " + not_text),
            (f"'{call}\\u0000 junk'", "a page call's text is not valid JSON: it holds a NUL character at byte 41"),
            ("{cmd: 'path_exists\\ud800junk', args: {path: '/'}}", "the command name of a page call " + not_text),
            ("{cmd: 'store.get\\ud800!', args: {rid: 1, key: 'settings'}}",
             "the command name of a page call " + not_text),
            ("{cmd: 'event.emit\\udc00', args: {event: 'e2e', payload: 1}}",
             "the command name of a page call " + not_text),
            # A name with a NUL in it is no command's (the page reads the not-found text up to
            # the NUL).
            ("{cmd: 'path_exists\\u0000junk', args: {path: '/'}}", None),
        ]
        for expression, error in cases:
            with self.subTest(message=expression):
                answer = self.post(expression)
                self.assertFalse(answer["ok"], answer)
                if error:
                    self.assertEqual(answer["error"], "Error: " + error)
        # Whole and valid, the same calls run.
        self.assertEqual(self.post(f"'{call}'"), {"ok": True, "value": True})
        self.assertEqual(self.post("{cmd: 'path_exists', args: {path: '/\\ud83d\\ude00'}}"),
                         {"ok": True, "value": False})

    def test_a_call_without_arguments_reaches_the_command_with_an_empty_object(self):
        answer = self.post("{cmd: 'list_displays'}")
        self.assertTrue(answer["ok"], answer)
        self.assertIsInstance(answer["value"], list)

    def test_an_event_payload_arrives_as_it_was_sent(self):
        self.session.switch_to_title(OUTPUT)
        # The page's own listeners see a parsed object; what the host hands over is caught here.
        self.session.execute(
            "const deliver = window.__LUMACAST__.deliver;"
            "window.__LUMACAST__.deliver = (event, payload) => {"
            "  if (event === 'e2e-order') window.__received = JSON.stringify(payload);"
            "  deliver(event, payload); };")
        self.session.invoke("event.listen", {"event": "e2e-order", "handler": 1})
        self.session.switch_to_title(OPERATOR)
        # Sent as the page bridge sends a call, as JSON text, and written in the page: WebDriver's
        # own JSON would not keep the order of its arguments either.
        payload = '{"path":"/m/a.png","kind":"image","black":false,"nested":{"z":1,"a":[{"y":2,"b":3}]},"requestId":4}'
        self.session.execute_async(
            "const [text, done] = arguments;"
            "const call = {cmd: 'event.emit', args: {event: 'e2e-order', payload: JSON.parse(text)}};"
            "window.webkit.messageHandlers.lumacast.postMessage(JSON.stringify(call)).then(done, done);",
            payload)
        self.session.switch_to_title(OUTPUT)
        received = wait_until(lambda: self.session.execute("return window.__received || null;"), 10)
        self.assertEqual(received, payload)

    def test_a_window_that_closes_drops_its_listeners(self):
        self.session.switch_to_title(OUTPUT)
        self.session.invoke("event.listen", {"event": "e2e-gone", "handler": 1})
        self.x.close_window(self.x.wait_window(OUTPUT))
        self.x.wait_gone(OUTPUT)
        self.session.switch_to_title(OPERATOR)
        # Emitting to a window that went away is no error; the event is lost.
        self.assertIsNone(self.session.invoke("event.emit", {"event": "e2e-gone", "payload": 1}))


class TestStartupFailure(unittest.TestCase):
    """Failures before any window exists end the process with code 101 and say why."""

    def test_no_display_ends_with_101(self):
        with tempfile.TemporaryDirectory() as home:
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
                   "XDG_DATA_HOME": os.path.join(home, "data")}
            done = subprocess.run([program_path()], env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 101, done.stderr)
        self.assertIn("error while running the application", done.stderr)


if __name__ == "__main__":
    unittest.main()
