#!/usr/bin/env python3
"""Runs a program inside a virtual X server with two monitors and openbox.

Usage: virtual_display.py --run BINARY [ARG...]

For machines with no display: starts Xorg's dummy driver with DUMMY0 (1920 x 1080, primary)
and DUMMY1 (1280 x 1024 to its right) and openbox, runs BINARY with DISPLAY set, and stops
the X server when the program ends. The exit code is the program's.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import XorgUnavailable, XServer, kill_group, spawn  # noqa: E402


def main() -> int:
    # Everything after BINARY belongs to the program, options included.
    if len(sys.argv) < 3 or sys.argv[1] != "--run":
        print(__doc__.strip(), file=sys.stderr)
        return 2
    binary, args = sys.argv[2], sys.argv[3:]

    try:
        xserver = XServer(monitors=2).start()
    except XorgUnavailable as e:
        print(f"virtual_display: {e}", file=sys.stderr)
        return 1
    program = None
    try:
        print(f"Virtual X server on display {xserver.display}: DUMMY0 1920x1080 at 0,0 (primary), "
              f"DUMMY1 1280x1024 at 1920,0, window manager openbox. A screenshot: "
              f"DISPLAY={xserver.display} import -window root shot.png", flush=True)
        # The program keeps this process's environment (HOME included) apart from DISPLAY and
        # the display's own session bus, as on a desktop (GSettings and WebKit look for one).
        # The dummy server has no GPU and no sound device: the program renders in software
        # without first asking for a GPU, hands video frames to WebKit without GStreamer's GL
        # elements (in software they cost more CPU for the same frames), and OpenAL's sink,
        # which would report every failed sound-card probe, is never chosen.
        env = xserver.env({"LIBGL_ALWAYS_SOFTWARE": "1", "WEBKIT_GST_DISABLE_GL_SINK": "1",
                           "GST_PLUGIN_FEATURE_RANK": "openalsink:NONE"})
        program = spawn([binary, *args], env=env)
        try:
            return program.wait()
        except KeyboardInterrupt:
            return 130
    finally:
        kill_group(program)
        xserver.stop()
        print("Virtual X server stopped.", flush=True)


if __name__ == "__main__":
    sys.exit(main())
