"""Test media for the end-to-end suites and benchmarks, and projections sent to the output.

Media are made with ffmpeg from its built-in sources, so no file is stored in the repository:

``ffmpeg(*args)``
    Runs ffmpeg quietly, overwriting, with a time-out that suits a busy two-core machine.
``solid_picture(path, colour, size)``
    One frame of one colour (an ffmpeg colour name such as "red", "lime", "blue").
``pattern_clip(path, seconds, size, codec, audio)``
    A moving test pattern (testsrc2 at 25 frames a second), VP8 or H.264, with a 440 Hz tone
    in Vorbis or AAC, or no sound.
``media_folder(test_class, prefix, make)``
    A temporary folder filled by ``make(folder)``, removed when the test class is done.
``MediaTestCase``
    A ``LumacastTestCase`` whose class makes its media once, before its first test: a
    subclass gives a static ``make_media(folder)`` and finds the folder in ``self.media``.
``project(session, ...)``
    Emits a "projection-update" from the current page of a WebDriver session, as the console
    does when the operator projects a file, blacks out or clears.
"""

from __future__ import annotations

import shutil
import subprocess
import tempfile
from typing import Callable, Optional

from harness import LumacastTestCase


def ffmpeg(*args: str) -> None:
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True, timeout=300)


def solid_picture(path: str, colour: str, size: str = "320x180") -> str:
    ffmpeg("-f", "lavfi", "-i", f"color=c={colour}:s={size}", "-frames:v", "1", path)
    return path


# libvpx with threads crawls on a busy machine; one thread encodes these clips in a second or two.
_CODECS = {
    "vp8": ["-c:v", "libvpx", "-b:v", "1M", "-deadline", "realtime", "-cpu-used", "8", "-threads", "1"],
    "h264": ["-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"],
}
_AUDIO = {"vorbis": ["-c:a", "libvorbis"], "aac": ["-c:a", "aac"], None: ["-an"]}


def pattern_clip(path: str, seconds: int = 10, size: str = "640x360", codec: str = "h264",
                 audio: Optional[str] = None) -> str:
    inputs = ["-f", "lavfi", "-i", f"testsrc2=s={size}:r=25:d={seconds}"]
    if audio:
        inputs += ["-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}"]
    ffmpeg(*inputs, *_CODECS[codec], *_AUDIO[audio], path)
    return path


def media_folder(test_class, prefix: str, make: Callable[[str], None]) -> str:
    """A fresh folder filled by `make`, removed after the class's last test (pass or fail)."""
    folder = tempfile.mkdtemp(prefix=prefix)
    test_class.addClassCleanup(shutil.rmtree, folder, ignore_errors=True)
    make(folder)
    return folder


class MediaTestCase(LumacastTestCase):
    """One folder of media per test class, made by the subclass's static `make_media(folder)`."""

    media: str

    @staticmethod
    def make_media(folder: str) -> None:
        raise NotImplementedError("a MediaTestCase says what its media are")

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.media = media_folder(cls, f"lumacast-{cls.__name__}-", cls.make_media)


def project(session, path: Optional[str], kind: Optional[str], request_id: int, black: bool = False,
            transition_ms: int = 400, scale_mode: str = "fit") -> None:
    """Sends one projection to the output window, from whichever page the session is on."""
    session.invoke("event.emit", {"event": "projection-update", "payload": {
        "path": path, "kind": kind, "black": black, "transitionMs": transition_ms, "scaleMode": scale_mode,
        "requestId": request_id,
    }})


def playback_command(session, payload: dict) -> None:
    session.invoke("event.emit", {"event": "playback-command", "payload": payload})

