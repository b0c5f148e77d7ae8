"""A W3C WebDriver client for WebKitWebDriver, which launches the test-only automation build."""

from __future__ import annotations

import json
import os
import shutil
import signal
import subprocess
import tempfile
import urllib.error
import urllib.request
from typing import Optional

from .processes import HarnessError, command, descendants, free_port, kill_group, make_home, pss_mib, spawn, wait_until
from .program import program_path
from .xserver import XServer


# The centre of the first element that matches the selector and whose text is the given one,
# ends with it or is its tooltip (any element, with no text), in page pixels; null when none.
_LOCATE = """
const [selector, text] = arguments;
const found = [...document.querySelectorAll(selector)].find(
  (e) => text === null || e.textContent.trim() === text || e.textContent.trim().endsWith(text) || e.title === text);
if (!found) return null;
const r = found.getBoundingClientRect();
return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];
"""


class HostError(Exception):
    """A host call through the page bridge was rejected; the message is the rejection text."""


class WebDriverError(HarnessError):
    pass


class WebDriver:
    """WebKitWebDriver on a free loopback port."""

    def __init__(self, xserver: XServer):
        self.xserver = xserver
        self.port = free_port()
        self._dir = tempfile.mkdtemp(prefix="lumacast-wd-")
        self.home, folders = make_home(self._dir)
        self._log_path = os.path.join(self._dir, "driver.log")
        # The driver starts the program with its own environment, so this is the program's.
        self.env = xserver.env(folders)
        self.process: Optional[subprocess.Popen] = None

    def start(self) -> "WebDriver":
        self.process = spawn(["WebKitWebDriver", f"--port={self.port}"], env=self.env,
                             stdout=open(self._log_path, "w"), stderr=subprocess.STDOUT)
        wait_until(self._ready, 15, what="WebKitWebDriver")
        return self

    def _ready(self) -> bool:
        try:
            return bool(self.request("GET", "/status").get("ready", True))
        except (OSError, WebDriverError):
            return False

    def request(self, method: str, path: str, body: Optional[dict] = None, timeout: float = 60):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                     headers={"Content-Type": "application/json; charset=utf-8"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as answer:
                payload = json.loads(answer.read() or b"{}")
        except urllib.error.HTTPError as e:
            try:
                value = json.loads(e.read()).get("value", {})
            except ValueError:
                value = {}
            raise WebDriverError(f"{method} {path}: {value.get('error', e.code)}: {value.get('message', '')}") from None
        return payload.get("value")

    def new_session(self, binary: Optional[str] = None, timeout: float = 60) -> "Session":
        capabilities = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary or program_path("lumacast-automation"), "args": []},
        }}}
        value = self.request("POST", "/session", capabilities, timeout=timeout)
        return Session(self, value["sessionId"])

    def log_text(self) -> str:
        """What the driver wrote, and with it the launched program's output and standard error."""
        with open(self._log_path, errors="replace") as f:
            return f.read()

    def program_pids(self) -> list[int]:
        """The processes below the driver: the launched program and its web processes."""
        return descendants(self.process.pid) if self.process else []

    def web_processes(self, session: "Session") -> tuple[int, list[int]]:
        """The web process that draws the session's current page, and the program's other web
        processes: the page's is the one that grows when the page fills a large buffer."""
        web = [pid for pid in self.program_pids() if command(pid) == "WebKitWebProces"]
        before = {pid: pss_mib(pid) for pid in web}
        session.execute("window.__tag = new Uint8Array(128 * 1024 * 1024).fill(1);")
        grown = {pid: pss_mib(pid) - before[pid] for pid in web}
        session.execute("window.__tag = null;")
        page = max(grown, key=grown.get)
        return page, [pid for pid in web if pid != page]

    def stop(self) -> None:
        kill_group(self.process)
        # A launched program that left the driver's group is still a descendant of ours.
        for pid in self.program_pids():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.process = None
        shutil.rmtree(self._dir, ignore_errors=True)


class Session:
    """One W3C WebDriver session on the program's web views."""

    def __init__(self, driver: WebDriver, session_id: str):
        self.driver, self.id = driver, session_id
        self._open = True

    def _call(self, method: str, path: str, body: Optional[dict] = None, timeout: float = 60):
        return self.driver.request(method, f"/session/{self.id}{path}", body, timeout)

    def handles(self) -> list[str]:
        return self._call("GET", "/window/handles")

    def switch_to(self, handle: str) -> None:
        self._call("POST", "/window", {"handle": handle})

    def title(self) -> str:
        return self._call("GET", "/title")

    def switch_to_title(self, title: str, timeout: float = 30) -> str:
        """Makes the web view whose document title is `title` current; answers its handle."""
        def find():
            for handle in self.handles():
                self.switch_to(handle)
                if self.title() == title:
                    return handle
            return None
        return wait_until(find, timeout, interval=0.2, what=f"a web view titled {title!r}")

    def execute(self, script: str, *args):
        return self._call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script: str, *args, timeout: float = 60):
        return self._call("POST", "/execute/async", {"script": script, "args": list(args)}, timeout)

    def invoke(self, cmd: str, args: Optional[dict] = None):
        """Posts {cmd, args} to the host bridge of the current page; the host's JSON answer."""
        outcome = self.execute_async(
            "const [cmd, args, done] = arguments;"
            "window.webkit.messageHandlers.lumacast.postMessage({cmd, args})"
            "  .then(text => done({ok: true, value: JSON.parse(text)}),"
            "        error => done({ok: false, error: String(error && error.message || error)}));",
            cmd, args or {})
        if not outcome["ok"]:
            raise HostError(outcome["error"])
        return outcome["value"]

    def locate(self, selector: str, text: Optional[str] = None) -> Optional[list[int]]:
        """Where a control stands in the current page, as [x, y] in page pixels: the first element
        under `selector` whose text is `text` (or ends with it, or whose tooltip is it); None when
        there is none."""
        return self.execute(_LOCATE, selector, text)

    def find(self, css: str) -> str:
        value = self._call("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(value.values()))

    def click(self, element: str) -> None:
        self._call("POST", f"/element/{element}/click", {})

    def text(self, element: str) -> str:
        return self._call("GET", f"/element/{element}/text")

    def close(self) -> None:
        if self._open:
            self._open = False
            try:
                self._call("DELETE", "", timeout=15)
            except (OSError, WebDriverError):
                pass

