"""The program under test: where its build is, its stored settings, and one run of it."""

from __future__ import annotations

import json
import os
import shutil
import subprocess
import tempfile
from typing import Optional

from .images import Image
from .processes import HarnessError, kill_group, make_home, spawn
from .xserver import XServer

SOURCE_DIR = os.environ.get("LUMACAST_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", "..", ".."))
BUILD_DIR = os.environ.get("LUMACAST_BUILD_DIR") or os.path.join(SOURCE_DIR, "build")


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

