"""A few Xlib calls through ctypes, for what the command-line tools do slowly or not at all."""

from __future__ import annotations

import ctypes
import ctypes.util

from .images import Image
from .processes import HarnessError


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

