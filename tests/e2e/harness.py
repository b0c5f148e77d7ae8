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

The pieces, each usable on its own:

``XServer(monitors=2)``
    ``start()`` / ``stop()``; a free display number is picked by Xorg itself (-displayfd).
    Monitors: DUMMY0 1920 x 1080 at (0, 0), primary; DUMMY1 1280 x 1024 at (1920, 0).
    ``set_monitors(1 or 2)`` switches DUMMY1 off or on while running.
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
    ``click(x, y, button=1)``, ``activate(id)`` (waits until it has the focus),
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
    ``text(element)``, ``close()`` (deletes the session). ``program_pids()`` lists the
    launched program's processes; ``home`` is the launched program's HOME. ``session.driver``
    is the WebDriver.
``wait_until(predicate, timeout, interval=0.05, what=...)``
    Polls until the predicate answers something true and returns it; raises ``HarnessError``
    (the harness's one error type) on timeout. ``descendants(pid)`` lists a process tree,
    ``pss_mib(pid)`` reads a process's PSS.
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

import atexit
import ctypes
import ctypes.util
import json
import os
import re
import shutil
import signal
import select
import socket
import subprocess
import tempfile
import time
import unittest
import urllib.error
import urllib.request
from dataclasses import dataclass
from typing import Callable, Iterable, Optional

SOURCE_DIR = os.environ.get("LUMACAST_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD_DIR = os.environ.get("LUMACAST_BUILD_DIR") or os.path.join(SOURCE_DIR, "build")

PRIMARY = ("DUMMY0", 0, 0, 1920, 1080)
SECONDARY = ("DUMMY1", 1920, 0, 1280, 1024)

XORG_CONFIG = """\
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync
  Modeline "1280x1024" 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3200 1080
  EndSubSection
EndSection
"""


class HarnessError(Exception):
    """The harness could not do what it was asked (a tool failed, a wait timed out)."""


class XorgUnavailable(HarnessError):
    """Xorg itself could not start here; suites skip instead of failing."""


# ---------------------------------------------------------------------------------------
# Processes

_live_groups: set[int] = set()
_libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    # Runs in the child between fork and exec: the kernel sends SIGTERM to the child when
    # the harness dies, even by SIGKILL, so no Xorg is ever left behind.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def spawn(argv, env=None, stdout=None, stderr=None, pass_fds=()) -> subprocess.Popen:
    """Starts a child in a process group of its own, tracked until `kill_group`.

    `stdout` and `stderr` may be open files; they are closed here once the child has them.
    """
    try:
        process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr,
                                   start_new_session=True, preexec_fn=_die_with_parent, pass_fds=pass_fds)
    finally:
        # The child holds its own copies of log files handed in here.
        for stream in (stdout, stderr):
            if hasattr(stream, "close"):
                stream.close()
    _live_groups.add(process.pid)
    return process


def kill_group(process: Optional[subprocess.Popen], grace: float = 5.0) -> Optional[int]:
    """Ends a child and everything in its process group: SIGTERM, then SIGKILL after `grace`."""
    if process is None:
        return None
    pgid = process.pid
    try:
        if process.poll() is None:
            os.killpg(pgid, signal.SIGTERM)
            try:
                process.wait(timeout=grace)
            except subprocess.TimeoutExpired:
                pass
        # Children of the group (web processes, a launched browser) may outlive the leader.
        os.killpg(pgid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        pass
    _live_groups.discard(pgid)
    return process.returncode


def _kill_all_groups():
    for pgid in list(_live_groups):
        try:
            os.killpg(pgid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    _live_groups.clear()


atexit.register(_kill_all_groups)


def _terminate_on_signal(signum, frame):
    # ctest ends a suite that runs over its time with SIGTERM: turn it into a normal exit so
    # atexit and tearDownClass run.
    raise SystemExit(128 + signum)


if signal.getsignal(signal.SIGTERM) is signal.SIG_DFL:
    signal.signal(signal.SIGTERM, _terminate_on_signal)


def wait_until(predicate: Callable[[], object], timeout: float, interval: float = 0.05,
               what: str = "condition"):
    """Polls `predicate` until it answers something true and returns that; raises on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def free_port() -> int:
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_home(parent: str) -> tuple[str, dict]:
    """A fresh HOME with its own XDG folders; answers (home, the variables to set)."""
    home = os.path.join(parent, "home")
    folders = {
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
        "XDG_RUNTIME_DIR": os.path.join(parent, "runtime"),
    }
    for path in folders.values():
        os.makedirs(path, exist_ok=True)
    os.chmod(folders["XDG_RUNTIME_DIR"], 0o700)
    return home, folders


# ---------------------------------------------------------------------------------------
# Images


@dataclass(frozen=True)
class Geometry:
    x: int
    y: int
    width: int
    height: int
    mapped: bool = True

    @property
    def size(self) -> tuple[int, int]:
        return (self.width, self.height)

    @property
    def position(self) -> tuple[int, int]:
        return (self.x, self.y)


class Image:
    """An RGB image held as raw bytes, rows from the top."""

    def __init__(self, width: int, height: int, rgb: bytes):
        self.width, self.height, self.rgb = width, height, rgb

    @classmethod
    def from_ppm(cls, data: bytes) -> "Image":
        # P6 header: magic, width, height, maxval, each separated by white space.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos) + 1
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise HarnessError("screenshot is not an 8-bit PPM")
        width, height = int(fields[1]), int(fields[2])
        return cls(width, height, data[pos + 1:pos + 1 + width * height * 3])

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"pixel {x},{y} outside {self.width}x{self.height}")
        i = (y * self.width + x) * 3
        return (self.rgb[i], self.rgb[i + 1], self.rgb[i + 2])

    def crop(self, x: int, y: int, width: int, height: int) -> "Image":
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + width), min(self.height, y + height)
        rows = [self.rgb[(row * self.width + x0) * 3:(row * self.width + x1) * 3] for row in range(y0, y1)]
        return Image(max(0, x1 - x0), max(0, y1 - y0), b"".join(rows))

    def colours(self) -> set[tuple[int, int, int]]:
        data = self.rgb
        return {(data[i], data[i + 1], data[i + 2]) for i in range(0, len(data), 3)}

    def is_uniform(self, colour: Optional[tuple[int, int, int]] = None) -> bool:
        if not self.rgb:
            return True
        first = colour or self.pixel(0, 0)
        return self.rgb == bytes(first) * (self.width * self.height)

    def save(self, path: str) -> None:
        header = f"P6\n{self.width} {self.height}\n255\n".encode()
        subprocess.run(["convert", "ppm:-", path], input=header + self.rgb, check=True)


# ---------------------------------------------------------------------------------------
# A few Xlib calls, for what the command-line tools do slowly or not at all.


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    # XEvent is a union padded to 24 longs.
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class XConnection:
    """One Xlib connection, for fast pixel reads and window-manager requests."""

    _CLIENT_MESSAGE = 33
    _SUBSTRUCTURE_MASK = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect
    _Z_PIXMAP = 2

    def __init__(self, display: str):
        path = ctypes.util.find_library("X11") or "libX11.so.6"
        self._x = x = ctypes.CDLL(path)
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.POINTER(_XEvent)]
        x.XGetImage.restype = ctypes.POINTER(_XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._display = x.XOpenDisplay(display.encode())
        if not self._display:
            raise HarnessError(f"cannot open display {display}")
        self._root = x.XDefaultRootWindow(self._display)

    def close(self):
        if self._display:
            self._x.XCloseDisplay(self._display)
            self._display = None

    def grab(self, x: int, y: int, width: int, height: int) -> Image:
        """The screen's pixels in a rectangle of the root window."""
        image = self._x.XGetImage(self._display, self._root, x, y, width, height, 0xFFFFFFFF, self._Z_PIXMAP)
        if not image:
            raise HarnessError(f"XGetImage failed for {width}x{height}+{x}+{y}")
        try:
            xi = image.contents
            if xi.bits_per_pixel != 32:
                raise HarnessError(f"unexpected {xi.bits_per_pixel} bits per pixel")
            raw = ctypes.string_at(xi.data, xi.bytes_per_line * height)
            rows = []
            for row in range(height):
                line = raw[row * xi.bytes_per_line:row * xi.bytes_per_line + width * 4]
                # Depth 24 in 32 bits, least significant byte first: B, G, R, unused.
                rgb = bytearray(width * 3)
                rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
                rows.append(bytes(rgb))
            return Image(width, height, b"".join(rows))
        finally:
            self._x.XDestroyImage(image)

    def _send_wm_message(self, window: int, message: bytes, *data: int):
        """A client message to the window manager about `window`, as pagers and tools send them."""
        event = _XEvent()
        event.xclient.type = self._CLIENT_MESSAGE
        event.xclient.send_event = 1
        event.xclient.window = window
        event.xclient.message_type = self._x.XInternAtom(self._display, message, 0)
        event.xclient.format = 32
        for i, value in enumerate(data):
            event.xclient.data[i] = value
        self._x.XSendEvent(self._display, self._root, 0, self._SUBSTRUCTURE_MASK, ctypes.byref(event))
        self._x.XSync(self._display, 0)

    def set_wm_state(self, window: int, state: str, on: bool):
        """Asks the window manager to set or clear one _NET_WM_STATE flag, as its own menu does."""
        # Add (1) or remove (0) the flag; the request comes from a tool (source 2).
        atom = self._x.XInternAtom(self._display, state.encode(), 0)
        self._send_wm_message(window, b"_NET_WM_STATE", 1 if on else 0, atom, 0, 2)

    def close_window(self, window: int):
        """Asks the window manager to close a window (_NET_CLOSE_WINDOW), like its close button."""
        # At CurrentTime (0), the request coming from a pager or a tool (2), not an application.
        self._send_wm_message(window, b"_NET_CLOSE_WINDOW", 0, 2)


# ---------------------------------------------------------------------------------------
# The X server


def start_session_bus(env: dict, timeout: float = 10) -> tuple[subprocess.Popen, str]:
    """A session bus daemon for the program; answers it and its address."""
    read_fd, write_fd = os.pipe()
    try:
        # The daemon's own notices (the services it starts on request) are not the program's.
        bus = spawn(["dbus-daemon", "--session", "--nofork", f"--print-address={write_fd}"], env=env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_fd,))
        os.close(write_fd)
        write_fd = -1
        address = b""
        deadline = time.monotonic() + timeout
        while not address.endswith(b"\n"):
            ready, _, _ = select.select([read_fd], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read_fd, 512) if ready else b""
            if not chunk:
                kill_group(bus)
                raise XorgUnavailable("the session bus did not start (dbus-daemon)")
            address += chunk
        return bus, address.decode().strip()
    finally:
        os.close(read_fd)
        if write_fd >= 0:
            os.close(write_fd)


class XServer:
    """Xorg with the dummy driver, one or two monitors, and openbox."""

    def __init__(self, monitors: int = 2):
        if monitors not in (1, 2):
            raise ValueError("monitors must be 1 or 2")
        self.monitors = monitors
        self.display: Optional[str] = None
        self._dir: Optional[str] = None
        self._xorg: Optional[subprocess.Popen] = None
        self._wm: Optional[subprocess.Popen] = None
        self._bus: Optional[subprocess.Popen] = None
        self._bus_address: Optional[str] = None
        self._conn: Optional[XConnection] = None

    # -- life cycle

    def start(self) -> "XServer":
        if not shutil.which("Xorg"):
            raise XorgUnavailable("Xorg is not installed (xserver-xorg-core)")
        self._dir = tempfile.mkdtemp(prefix="lumacast-x-")
        config = os.path.join(self._dir, "xorg.conf")
        with open(config, "w") as f:
            f.write(XORG_CONFIG)
        log = os.path.join(self._dir, "Xorg.log")
        read_fd, write_fd = os.pipe()
        try:
            # Xorg picks a free display number itself and writes it on the pipe when it is
            # ready for clients, so parallel suites never race for a number.
            self._xorg = spawn(["Xorg", "-displayfd", str(write_fd), "-config", config, "-noreset",
                                "-nolisten", "tcp", "-logfile", log, "vt8", "-novtswitch", "-sharevts"],
                               stdout=subprocess.DEVNULL, stderr=open(os.path.join(self._dir, "stderr"), "w"),
                               pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = -1
            number = self._read_display_number(read_fd, timeout=30)
        except Exception as e:
            self.stop()
            raise XorgUnavailable(f"Xorg did not start: {e}; log in {log}") from e
        finally:
            os.close(read_fd)
            if write_fd >= 0:
                os.close(write_fd)
        self.display = f":{number}"
        try:
            self.set_monitors(self.monitors)
            self._wm = spawn(["openbox", "--sm-disable"], env=self._wm_env(),
                             stdout=subprocess.DEVNULL, stderr=open(os.path.join(self._dir, "openbox.log"), "w"))
            wait_until(self._wm_running, 15, what="openbox")
            # A session bus of this display's own, as a desktop has one: without it GLib, in
            # the program and in each of its web processes, tries to start one (a fork of the
            # whole process) whenever something looks for it, such as each new video element.
            self._bus, self._bus_address = start_session_bus(self.env())
            self._conn = XConnection(self.display)
        except Exception:
            self.stop()
            raise
        return self

    def _read_display_number(self, fd: int, timeout: float) -> int:
        deadline = time.monotonic() + timeout
        data = b""
        os.set_blocking(fd, False)
        while not data.endswith(b"\n"):
            if self._xorg.poll() is not None:
                raise HarnessError(f"Xorg exited with {self._xorg.returncode}")
            if time.monotonic() > deadline:
                raise HarnessError("no display number from Xorg")
            try:
                chunk = os.read(fd, 64)
                if chunk:
                    data += chunk
                    continue
            except BlockingIOError:
                pass
            time.sleep(0.05)
        return int(data.strip())

    def _wm_env(self) -> dict:
        env = self.env()
        _, folders = make_home(os.path.join(self._dir, "wm"))
        env.update(folders)
        return env

    def _wm_running(self) -> bool:
        # openbox announces itself through _NET_SUPPORTING_WM_CHECK on the root window.
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    def stop(self) -> None:
        if self._conn:
            self._conn.close()
            self._conn = None
        kill_group(self._wm)
        self._wm = None
        kill_group(self._bus)
        self._bus = self._bus_address = None
        kill_group(self._xorg)
        self._xorg = None
        if self._dir:
            shutil.rmtree(self._dir, ignore_errors=True)
            self._dir = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # -- environment and tools

    def env(self, extra: Optional[dict] = None) -> dict:
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        for name in ("WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(name, None)
        if self._bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self._bus_address
        # No accessibility bus runs here; without this GTK waits for one and warns.
        env["NO_AT_BRIDGE"] = "1"
        if extra:
            env.update(extra)
        return env

    def run(self, argv: list[str], check: bool = True, input: Optional[bytes] = None) -> str:
        done = subprocess.run(argv, env=self.env(), input=input, capture_output=True, timeout=30)
        if check and done.returncode != 0:
            raise HarnessError(f"{' '.join(argv)} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
        return done.stdout.decode(errors="replace")

    def set_monitors(self, count: int) -> None:
        """Two monitors (DUMMY0 primary at 0,0 and DUMMY1 to its right) or DUMMY0 alone."""
        name, x, y, w, h = PRIMARY
        self.run(["xrandr", "--addmode", SECONDARY[0], f"{SECONDARY[3]}x{SECONDARY[4]}"], check=False)
        argv = ["xrandr", "--output", name, "--mode", f"{w}x{h}", "--pos", f"{x}x{y}", "--primary"]
        if count == 2:
            n2, x2, y2, w2, h2 = SECONDARY
            argv += ["--output", n2, "--mode", f"{w2}x{h2}", "--pos", f"{x2}x{y2}"]
        else:
            argv += ["--output", SECONDARY[0], "--off"]
        self.run(argv)
        # The dummy driver reports a newly enabled output as disconnected until a client
        # probes the outputs, and GDK leaves disconnected outputs out of its monitors; a plain
        # query probes them.
        self.run(["xrandr", "--query"])
        self.monitors = count

    # -- windows

    def find_windows(self, title: str) -> list[int]:
        """Client windows whose title is exactly `title`, in the order xdotool reports them."""
        pattern = "^" + re.escape(title) + "$"
        out = self.run(["xdotool", "search", "--name", pattern], check=False)
        ids = [int(line) for line in out.split()]
        # GTK gives its hidden helper windows the program's name; keep the managed ones.
        return [w for w in ids if self._is_managed(w)]

    def _is_managed(self, window: int) -> bool:
        out = self.run(["xprop", "-id", str(window), "WM_STATE"], check=False)
        return "window state" in out

    def wait_window(self, title: str, timeout: float = 30) -> int:
        """The one window with this title, once the window manager has mapped it."""
        def mapped():
            for window in self.find_windows(title):
                if self.geometry(window).mapped:
                    return window
            return None
        return wait_until(mapped, timeout, what=f"window {title!r}")

    def wait_gone(self, title: str, timeout: float = 15) -> None:
        wait_until(lambda: not self.find_windows(title), timeout, what=f"window {title!r} to close")

    def geometry(self, window: int) -> Geometry:
        """The client area's absolute position and size (xwininfo), and whether it is viewable."""
        out = self.run(["xwininfo", "-id", str(window)])

        def field(name):
            match = re.search(rf"^\s*{re.escape(name)}:\s*(-?\d+)", out, re.MULTILINE)
            if not match:
                raise HarnessError(f"xwininfo gave no {name!r} for {window}")
            return int(match.group(1))

        return Geometry(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                        field("Height"), "IsViewable" in out)

    def _property(self, window: int, name: str) -> Optional[str]:
        out = self.run(["xprop", "-id", str(window), name], check=False)
        if "not found" in out or "no such atom" in out or "=" not in out:
            return None
        return out.split("=", 1)[1].strip()

    def wm_state(self, window: int) -> set[str]:
        """The _NET_WM_STATE atoms, e.g. {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR"}."""
        value = self._property(window, "_NET_WM_STATE")
        return {atom.strip() for atom in value.split(",") if atom.strip()} if value else set()

    def transient_for(self, window: int) -> Optional[int]:
        """The window that `window` is a dialog of (WM_TRANSIENT_FOR), or None."""
        # xprop writes this one as "WM_TRANSIENT_FOR(WINDOW): window id # 0x…", without "=".
        out = self.run(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"], check=False)
        match = re.search(r"window id # (0x[0-9a-fA-F]+)", out)
        return int(match.group(1), 16) if match else None

    def _root_windows(self, name: str) -> list[int]:
        out = self.run(["xprop", "-root", name], check=False)
        return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", out.split("#", 1)[1])] if "#" in out else []

    def active_window(self) -> Optional[int]:
        """The window the window manager has given the keyboard focus, or None."""
        windows = self._root_windows("_NET_ACTIVE_WINDOW")
        return windows[0] if windows and windows[0] else None

    def stacking(self) -> list[int]:
        """The managed windows from the bottom to the top."""
        return self._root_windows("_NET_CLIENT_LIST_STACKING")

    def frame_extents(self, window: int) -> Optional[tuple[int, int, int, int]]:
        """(left, right, top, bottom) of the window manager's frame, or None when unset."""
        value = self._property(window, "_NET_FRAME_EXTENTS")
        if not value:
            return None
        left, right, top, bottom = (int(v) for v in value.split(","))
        return (left, right, top, bottom)

    def has_frame(self, window: int) -> bool:
        extents = self.frame_extents(window)
        return bool(extents) and any(extents)

    def wm_icons(self, window: int) -> list[tuple[int, int, list[int]]]:
        """The images of _NET_WM_ICON: (width, height, ARGB pixels, rows from the top)."""
        out = self.run(["xprop", "-id", str(window), "-notype", "32c", "_NET_WM_ICON"], check=False)
        if "=" not in out:
            return []
        numbers = [int(n) for n in out.split("=", 1)[1].replace(",", " ").split()]
        icons = []
        while len(numbers) >= 2:
            width, height = numbers[0], numbers[1]
            pixels = numbers[2:2 + width * height]
            icons.append((width, height, pixels))
            numbers = numbers[2 + width * height:]
        return icons

    def activate(self, window: int) -> None:
        self.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)

    def key(self, window: int, *keys: str) -> None:
        self.run(["xdotool", "key", "--window", str(window), *keys])

    def press(self, *keys: str) -> None:
        """Key presses through XTEST: they reach whichever window has the keyboard focus."""
        self.run(["xdotool", "key", *keys])

    def type_text(self, window: int, text: str) -> None:
        self.run(["xdotool", "type", "--window", str(window), "--", text])

    def click(self, x: int, y: int, button: int = 1, timed: bool = False) -> None:
        """A click at (x, y). xdotool's `click` sleeps its repeat delay (100 ms) after the
        release before it exits; `timed` leaves that out, for a timer around the click."""
        # No --sync: it waits for a motion event, and none comes when the pointer already
        # stands on the spot, so the click would stall for about 15 s. The server handles the
        # faked motion and the press in the order they are sent, so the press lands there.
        delay = ["--delay", "0"] if timed else []
        self.run(["xdotool", "mousemove", str(x), str(y), "click", *delay, str(button)])

    def raise_window(self, window: int) -> None:
        """Asks the window manager to bring a window to the front (and focus it), not waiting."""
        self.run(["xdotool", "windowactivate", str(window)], check=False)

    def close_window(self, window: int) -> None:
        self._conn.close_window(window)

    def set_wm_state(self, window: int, state: str, on: bool) -> None:
        self._conn.set_wm_state(window, state, on)

    # -- screen

    def screenshot(self, path: Optional[str] = None) -> Image:
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env(), capture_output=True,
                              timeout=30, check=True).stdout
        image = Image.from_ppm(data)
        if path:
            image.save(path)
        return image

    def window_image(self, window: int) -> Image:
        g = self.geometry(window)
        return self._conn.grab(g.x, g.y, g.width, g.height)

    def grab(self, x: int, y: int, width: int, height: int) -> Image:
        return self._conn.grab(x, y, width, height)

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        return self._conn.grab(x, y, 1, 1).pixel(0, 0)


# ---------------------------------------------------------------------------------------
# The program


def close_to(colour: tuple[int, int, int], expected: tuple[int, int, int], tolerance: int = 3) -> bool:
    """Whether each channel of `colour` is within `tolerance` of `expected`."""
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def changed_pixels(first: Image, second: Image, step: int = 4, threshold: int = 24) -> int:
    """How many of every `step`-th pixel in both directions differ clearly between two images.

    A paused video is drawn again now and then with a level of difference here and there, so
    only a clear change counts.
    """
    a, b, changed = first.rgb, second.rgb, 0
    for y in range(0, first.height, step):
        row = y * first.width * 3
        for i in range(row, row + first.width * 3, 3 * step):
            if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > threshold:
                changed += 1
    return changed


def console_drawn(image: Image) -> bool:
    """Whether an image of the operator window's client area shows the console's layout.

    While its page loads the console shows a bare background, then a centred "Loading…";
    once its layout is up, the header's brand and buttons fill the top-left corner. That
    corner lies outside the centred output window when both share one monitor.
    """
    corner = image.crop(0, 0, min(300, image.width), min(120, image.height))
    return len(corner.colours()) > 8 and len(image.colours()) > 64


SETTINGS_PATH = ("com.olvarn.lumacast", "settings.json")

# A saved output display that no display reports: the console's own placement at start-up
# then fails and leaves the output window where the start-up hook put it, so that placement
# cannot move the window while a test looks at it.
ABSENT_DISPLAY = "e2e-absent-display"


def settings_path(env: dict) -> str:
    """Where the console keeps its settings record for a program with this environment."""
    return os.path.join(env["XDG_DATA_HOME"], *SETTINGS_PATH)


def write_settings(env: dict, folders: list[str], **fields) -> str:
    """Stores a settings record (the defaults, with `fields` over them) before the program starts."""
    settings = {"folders": list(folders), "outputDisplayName": None, "transitionMs": 400, "scaleMode": "fit",
                "playlist": []}
    unknown = set(fields) - set(settings)
    if unknown:
        raise HarnessError(f"no such settings: {sorted(unknown)}")
    settings.update(fields)
    path = settings_path(env)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump({"settings": settings}, f, indent=2)
    return path


def artifact_path(name: str) -> str:
    """A path for a file a test keeps for people to look at (screenshots), under the build folder."""
    folder = os.path.join(BUILD_DIR, "e2e-artifacts")
    os.makedirs(folder, exist_ok=True)
    return os.path.join(folder, name)


def program_path(name: str = "lumacast") -> str:
    path = os.path.join(BUILD_DIR, name)
    if not os.access(path, os.X_OK):
        raise HarnessError(f"{path} is not built (set LUMACAST_BUILD_DIR)")
    return path


class Program:
    """One run of the program with a fresh HOME."""

    def __init__(self, xserver: XServer, binary: Optional[str] = None, env: Optional[dict] = None):
        self.xserver = xserver
        self.binary = binary or program_path()
        self._dir = tempfile.mkdtemp(prefix="lumacast-run-")
        self.home, folders = make_home(self._dir)
        self.env = xserver.env(folders)
        if env:
            self.env.update(env)
        self._stdout_path = os.path.join(self._dir, "stdout")
        self._stderr_path = os.path.join(self._dir, "stderr")
        self.process: Optional[subprocess.Popen] = None

    @property
    def pid(self) -> int:
        return self.process.pid

    def start(self) -> "Program":
        self.process = spawn([self.binary], env=self.env, stdout=open(self._stdout_path, "w"),
                             stderr=open(self._stderr_path, "w"))
        return self

    def running(self) -> bool:
        return self.process is not None and self.process.poll() is None

    def wait(self, timeout: float = 30) -> int:
        """The exit code once the program ends by itself; raises when it is still running."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError(f"program still running after {timeout} s") from None

    def stderr_text(self) -> str:
        with open(self._stderr_path, errors="replace") as f:
            return f.read()

    def stop(self) -> Optional[int]:
        code = kill_group(self.process)
        shutil.rmtree(self._dir, ignore_errors=True)
        return code


# ---------------------------------------------------------------------------------------
# WebDriver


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
        # The driver starts the program with its own environment, so this is the program's.
        self.env = xserver.env(folders)
        self.process: Optional[subprocess.Popen] = None

    def start(self) -> "WebDriver":
        self.process = spawn(["WebKitWebDriver", f"--port={self.port}"], env=self.env,
                             stdout=open(os.path.join(self._dir, "driver.log"), "w"), stderr=subprocess.STDOUT)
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

    def program_pids(self) -> list[int]:
        """The processes below the driver: the launched program and its web processes."""
        return descendants(self.process.pid) if self.process else []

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


def descendants(root: int) -> list[int]:
    """Every live process below `root`, from /proc."""
    children: dict[int, list[int]] = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The command name may hold spaces and parentheses: the parent id follows the last ")".
        ppid = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def pss_mib(pid: int) -> float:
    """A process's proportional share of memory in MiB, from /proc; 0 once it has ended."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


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


# ---------------------------------------------------------------------------------------
# Test cases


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
