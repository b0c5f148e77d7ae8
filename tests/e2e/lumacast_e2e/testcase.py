"""The suites' base class: one X server per class, everything a test starts stopped after it."""

from __future__ import annotations

import unittest
from typing import Optional

from .processes import HarnessError, wait_until
from .program import Program, write_settings
from .webdriver import Session, WebDriver
from .xserver import SECONDARY, XorgUnavailable, XServer


def open_fullscreen_output(x: "XServer", session: "Session", timeout: float = 30) -> tuple[int, int]:
    """Waits for the output to cover DUMMY1 and its page to draw, leaves the session on that page
    and answers the output's centre on the screen."""
    output = x.wait_window("Lumacast Output")
    wait_until(lambda: x.geometry(output).position == (1920, 0), timeout, what="the output on DUMMY1")
    g = x.geometry(output)
    session.switch_to_title("Lumacast Output")
    wait_until(lambda: session.execute("return !!document.querySelector('#root > div')"), timeout,
               what="the output page")
    return (g.x + g.width // 2, g.y + g.height // 2)


def wait_fullscreen_on_second(x: "XServer", window: int, timeout: float = 30) -> None:
    """Waits until `window` is fullscreen and covers DUMMY1 exactly. A placement there comes in
    steps (state, move, resize), so only the two together tell that it has ended."""
    def placed():
        g = x.geometry(window)
        return (g.x, g.y, g.width, g.height) == SECONDARY[1:] and "_NET_WM_STATE_FULLSCREEN" in x.wm_state(window)

    wait_until(placed, timeout, what="the output fullscreen on DUMMY1")


def click_control(x: "XServer", session: "Session", window: int, selector: str, text: Optional[str] = None,
                  timeout: float = 15) -> None:
    """Clicks, as a person would, the control of `window`'s page that `Session.locate` finds,
    once it is there."""
    where = wait_until(lambda: session.locate(selector, text), timeout, what=f"{selector} {text!r}")
    g = x.geometry(window)
    x.click(g.x + where[0], g.y + where[1])


class LumacastTestCase(unittest.TestCase):
    """One X server per class; programs, drivers and sessions are stopped after each test."""

    MONITORS = 2
    x: XServer

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.x = XServer(cls.MONITORS)
        try:
            cls.x.start()
        except XorgUnavailable as e:
            raise unittest.SkipTest(str(e))

    @classmethod
    def tearDownClass(cls):
        cls.x.stop()
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        if self.x.monitors != self.MONITORS:
            self.x.set_monitors(self.MONITORS)
        # Cleanups run last-in first-out: this one runs after every program is stopped, so
        # the next test never finds a window of this one.
        self.addCleanup(self._wait_for_no_windows)

    def _wait_for_no_windows(self):
        try:
            for title in ("Lumacast", "Lumacast Output"):
                self.x.wait_gone(title, timeout=10)
        except HarnessError:
            pass

    def start_program(self, binary: Optional[str] = None, env: Optional[dict] = None,
                      settings: Optional[dict] = None) -> Program:
        program = Program(self.x, binary, env)
        self.addCleanup(self._stop_program, program)
        if settings is not None:
            write_settings(program.env, **settings)
        return program.start()

    def _stop_program(self, program: Program):
        program.stop()

    def start_webdriver(self, binary: Optional[str] = None, settings: Optional[dict] = None) -> Session:
        driver = WebDriver(self.x)
        if settings is not None:
            write_settings(driver.env, **settings)
        driver.start()
        self.addCleanup(driver.stop)
        session = driver.new_session(binary)
        self.addCleanup(session.close)
        return session
