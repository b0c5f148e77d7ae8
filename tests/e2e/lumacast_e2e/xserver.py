"""Xorg with the dummy driver, two monitors (or one), openbox and a session bus; the windows on
it read with the X tools, input sent as a person would, and the screen read back."""

from __future__ import annotations

import os
import re
import select
import shutil
import subprocess
import tempfile
import time
from dataclasses import dataclass
from typing import Optional

from .images import Image
from .processes import HarnessError, kill_group, make_home, spawn, wait_until
from .xlib import XConnection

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


class XorgUnavailable(HarnessError):
    """Xorg itself could not start here; suites skip instead of failing."""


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
        while not data.endswith(b"\n"):
            ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                raise HarnessError("no display number from Xorg")
            chunk = os.read(fd, 64)
            if not chunk:
                # Xorg holds the pipe's only writing end: it has ended, or is ending.
                try:
                    code = self._xorg.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    code = None
                raise HarnessError(f"Xorg closed its display pipe without a number (exit {code})")
            data += chunk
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

    def switch_off(self, output: str) -> None:
        """Turns one RandR output off while running, as a closed lid or a loose cable does. The
        layout is then none of `set_monitors`', so the next test's set-up lays it out again."""
        self.run(["xrandr", "--output", output, "--off"])
        self.run(["xrandr", "--query"])
        self.monitors = 0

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

    def double_click(self, x: int, y: int, delay_ms: int) -> None:
        """Two clicks of the first button at (x, y), the second `delay_ms` after the first (no
        --sync, for the reason given in `click`)."""
        self.run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", str(delay_ms), "1"])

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

