"""End-to-end harness: the real program under Xorg's dummy driver, openbox and WebDriver.

Only the Python standard library is used; the X tools come from the Makefile's package list.

Typical suite::

    import unittest
    from harness import LumacastTestCase, Program

    class TestSomething(LumacastTestCase):
        MONITORS = 2                      # or 1 (DUMMY1 switched off)

        def test_windows(self):
            program = self.start_program()            # build/lumacast, fresh HOME
            operator = self.x.wait_window("Lumacast")
            output = self.x.wait_window("Lumacast Output")
            self.assertEqual(self.x.geometry(operator).size, (1280, 800))
            self.x.close_window(operator)
            self.x.close_window(output)
            self.assertEqual(program.wait(timeout=20), 0)

        def test_page(self):
            session = self.start_webdriver()          # build/lumacast-automation via WebKitWebDriver
            session.switch_to_title("Lumacast")
            answer = session.invoke("path_exists", {"path": "/"})

The pieces, each usable on its own, live in the package ``lumacast_e2e``, one module for each
job: ``processes`` (children, waits, process facts), ``images``, ``xlib`` (Xlib through ctypes),
``xserver``, ``program``, ``webdriver`` and ``testcase``. This module gathers their names, so
suites and benchmarks import the harness from here, and the media they make from ``media.py``:

``XServer(monitors=2)``
    ``start()`` / ``stop()``; a free display number is picked by Xorg itself (-displayfd).
    Monitors: DUMMY0 1920 x 1080 at (0, 0), primary; DUMMY1 1280 x 1024 at (1920, 0).
    ``set_monitors(1 or 2)`` switches DUMMY1 off or on while running; ``switch_off(name)``
    turns any one output off (``switch_off("DUMMY0")``: DUMMY1 alone, moved to (0, 0)).
    ``display`` (":N"), ``env()`` (a copy of the environment with DISPLAY set).
    Windows: ``find_windows(title)`` (exact title) -> [ids], ``wait_window(title, timeout)``,
    ``wait_gone(title, timeout)``, ``geometry(id)`` -> Geometry(x, y, width, height, mapped)
    (absolute client area, from xwininfo), ``frame_extents(id)`` -> (left, right, top, bottom)
    or None, ``wm_state(id)`` -> set of "_NET_WM_STATE_*" names, ``has_frame(id)``,
    ``wm_icons(id)`` -> [(width, height, ARGB pixels)] of _NET_WM_ICON.
    ``active_window()`` -> the id holding the keyboard focus (_NET_ACTIVE_WINDOW) or None,
    ``stacking()`` -> managed ids from bottom to top.
    Input: ``key(id, *keys)`` (xdotool key names), ``press(*keys)`` (to whichever window
    has the focus, as a person types), ``type_text(id, text)``,
    ``click(x, y, button=1)``, ``double_click(x, y, delay_ms)`` (the second click ``delay_ms``
    after the first), ``activate(id)`` (waits until it has the focus),
    ``raise_window(id)`` (the same request, not waiting), ``close_window(id)`` (asks the
    window manager to close it, as the title-bar button does), ``set_wm_state(id, state, on)``
    (asks it to set or clear a "_NET_WM_STATE_*" flag, e.g. to take a window out of fullscreen).
    Screen: ``screenshot(path=None)`` -> Image of the whole root window (saved as PNG when a
    path is given), ``window_image(id)`` -> Image of the screen over one window's client area
    (a window on top of it shows in it),
    ``pixel(x, y)`` -> (r, g, b) and ``grab(x, y, w, h)`` -> Image, read straight from the
    server with XGetImage (fast, for polling).
``Image``
    ``width``, ``height``, ``pixel(x, y)``, ``crop(x, y, w, h)``, ``colours()`` (the set of
    distinct colours), ``is_uniform(colour=None)``, ``save(path)`` (PNG).
``close_to(colour, expected, tolerance=3)``, ``changed_pixels(first, second)``
    Colour comparison with a tolerance; how many sampled pixels differ clearly between two
    images of the same size (a moving or resting video).
``console_drawn(image)``
    Whether an image of the operator window shows the console's layout (not a bare
    background or its loading notice).
``write_settings(env, folders, **fields)``, ``settings_path(env)``
    The console's stored settings record for a Program's or a WebDriver's ``env``, written
    before it starts; ``ABSENT_DISPLAY`` as ``outputDisplayName`` keeps the console's own
    start-up placement from moving the output window.
``artifact_path(name)``
    Where a test keeps a screenshot for people to look at: ``$LUMACAST_BUILD_DIR/e2e-artifacts/``.
``Program(xserver, binary=None)``
    ``start()`` runs ``$LUMACAST_BUILD_DIR/lumacast`` (or ``binary``) with a temporary HOME and
    XDG folders (``home``, ``env``); ``wait(timeout)`` -> exit code; ``running()``;
    ``stop()`` ends it and every process it started; ``stderr_text()``; ``pid``. To put files
    in its HOME first (a settings file), make the Program, write under ``home``, then
    ``start()`` it, with ``self.addCleanup(program.stop)``.
``WebDriver(xserver)`` / ``Session``
    ``WebDriver.start()`` runs WebKitWebDriver on a free port; ``new_session(binary)`` makes
    it launch ``lumacast-automation`` (with the same temporary HOME rules) and answers a
    ``Session``: ``handles()``, ``switch_to(handle)``, ``switch_to_title(title)``, ``title()``,
    ``execute(script, *args)``, ``execute_async(script, *args)`` (the last argument is the
    callback), ``invoke(cmd, args)`` (a host call through the page bridge; raises
    ``HostError`` with the rejection text), ``find(css)`` -> element id, ``click(element)``,
    ``text(element)``, ``locate(selector, text=None)`` -> [x, y] in the page of the first
    element whose text is (or ends with) ``text`` or whose tooltip it is, or None, ``close()``
    (deletes the session). ``program_pids()`` lists the launched program's processes;
    ``log_text()`` is what the driver and the launched program wrote (their standard output and
    error); ``home`` is the launched program's HOME. ``session.driver`` is the WebDriver.
``wait_until(predicate, timeout, interval=0.05, what=...)``
    Polls until the predicate answers something true and returns it; raises ``HarnessError``
    (the harness's one error type) on timeout. ``descendants(pid)`` lists a process tree,
    ``command(pid)`` reads a process's name (its first 15 characters; "" once it has ended),
    ``pss_mib(pid)`` reads a process's PSS.
``click_control(x, session, window, selector, text=None, timeout=15)``
    Waits for a control that ``Session.locate`` finds in a window's page and clicks it with the
    mouse.
``wait_fullscreen_on_second(x, window, timeout=30)``
    Waits until a window is fullscreen and covers DUMMY1 exactly, the end of its placement there.
``LumacastTestCase``
    One XServer per class (``self.x``, from ``setUpClass``), started with ``MONITORS``
    monitors. ``start_program(binary=None, env=None, settings=None)`` -> Program and ``start_webdriver(binary=None, settings=None)``
    -> Session (``settings``: the keyword arguments of ``write_settings``); every program, driver and session a test starts this way is stopped after
    the test, pass or fail, and the next test starts once their windows are gone.
    The class is skipped, not failed, only when Xorg itself cannot start.

Nothing outlives the suite: every child runs in its own process group, is killed with that
group, and gets SIGTERM from the kernel if this Python process dies first.
"""

from __future__ import annotations

from lumacast_e2e.images import Image, changed_pixels, close_to
from lumacast_e2e.processes import (HarnessError, command, descendants, free_port, kill_group, make_home, pss_mib,
                                    spawn, wait_until)
from lumacast_e2e.program import (ABSENT_DISPLAY, BUILD_DIR, SETTINGS_PATH, SOURCE_DIR, Program, artifact_path,
                                  console_drawn, program_path, settings_path, write_settings)
from lumacast_e2e.testcase import LumacastTestCase, click_control, open_fullscreen_output, wait_fullscreen_on_second
from lumacast_e2e.webdriver import HostError, Session, WebDriver, WebDriverError
from lumacast_e2e.xlib import XConnection
from lumacast_e2e.xserver import (PRIMARY, SECONDARY, XORG_CONFIG, Geometry, XorgUnavailable, XServer,
                                  start_session_bus)

__all__ = [
    "ABSENT_DISPLAY", "BUILD_DIR", "Geometry", "HarnessError", "HostError", "Image", "LumacastTestCase", "PRIMARY",
    "Program", "SECONDARY", "SETTINGS_PATH", "SOURCE_DIR", "Session", "WebDriver", "WebDriverError", "XConnection",
    "XORG_CONFIG", "XServer", "XorgUnavailable", "artifact_path", "changed_pixels", "click_control", "close_to",
    "command", "console_drawn", "descendants", "free_port", "kill_group", "make_home", "open_fullscreen_output",
    "program_path", "pss_mib", "settings_path", "spawn", "start_session_bus", "wait_fullscreen_on_second", "wait_until",
    "write_settings",
]
