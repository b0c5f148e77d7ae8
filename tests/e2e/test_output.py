"""The output window on the real program: projections and playback commands go in as events
emitted from the operator page (through WebDriver), and what the output window draws is read
back from the X server.
"""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import LumacastTestCase, wait_until

BLACK = (0, 0, 0)
RED = (255, 0, 0)
BLUE = (0, 0, 255)

# The listener id under which this suite's recorder of "playback-state" registers itself; the
# page's own listeners count up from 1.
RECORDER_HANDLER = 900001

EMIT = """
const [event, payload, done] = arguments;
window.webkit.messageHandlers.lumacast.postMessage({cmd: 'event.emit', args: {event, payload}})
  .then(() => done(null), (error) => done(String(error)));
"""

# Registers this window for "playback-state" and keeps every report with the page's clock.
RECORD_REPORTS = """
const [handler, done] = arguments;
const globals = window.__LUMACAST__;
const deliver = globals.deliver;
window.__outputReports = [];
globals.deliver = (event, payload) => {
  if (event === 'playback-state') window.__outputReports.push({at: performance.now(), state: payload});
  return deliver(event, payload);
};
window.webkit.messageHandlers.lumacast
  .postMessage({cmd: 'event.listen', args: {event: 'playback-state', handler}})
  .then(() => done(null), (error) => done(String(error)));
"""


def close_to(colour, expected, tolerance=3):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def changed_pixels(first, second, step=4, threshold=24):
    """How many of every `step`-th pixel in both directions differ clearly between two pictures.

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


def make_media(folder):
    """Two solid images and a 10 s clip of a moving test pattern in three containers."""
    def ffmpeg(*args):
        subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True, timeout=120)

    for name, colour in (("red", "red"), ("blue", "blue")):
        ffmpeg("-f", "lavfi", "-i", f"color=c={colour}:s=640x512", "-frames:v", "1",
               os.path.join(folder, f"{name}.png"))
    pattern = ["-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=10",
               "-f", "lavfi", "-i", "sine=frequency=440:duration=10"]
    # libvpx with threads crawls on a busy machine; one thread encodes this clip in a second or two.
    vp8 = ["-c:v", "libvpx", "-b:v", "1M", "-deadline", "realtime", "-cpu-used", "8", "-threads", "1"]
    h264 = ["-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"]
    ffmpeg(*pattern, *vp8, "-c:a", "libvorbis", os.path.join(folder, "clip.webm"))
    ffmpeg(*pattern, *h264, "-c:a", "aac", os.path.join(folder, "clip.mp4"))
    ffmpeg(*pattern, *h264, "-an", os.path.join(folder, "clip.mov"))


class TestOutputWindow(LumacastTestCase):
    MONITORS = 2

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.media = tempfile.mkdtemp(prefix="lumacast-output-media-")
        make_media(cls.media)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.media, ignore_errors=True)
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.request_id = 0
        self.session = self.start_webdriver()
        self.output = self.x.wait_window("Lumacast Output")
        # The page is ready once its component has drawn; its listeners register right after.
        self.session.switch_to_title("Lumacast Output")
        wait_until(lambda: self.session.execute("return !!document.querySelector('#root > div')"), 20,
                   what="the output page")
        self.session.switch_to_title("Lumacast")
        error = self.session.execute_async(RECORD_REPORTS, RECORDER_HANDLER)
        self.assertIsNone(error)
        # Let both windows settle where the start-up placed them.
        time.sleep(1.5)
        self.area = self.x.geometry(self.output)

    # -- helpers

    def emit(self, event, payload):
        self.assertIsNone(self.session.execute_async(EMIT, event, payload))

    def project(self, path=None, kind=None, black=False, transition_ms=400, scale_mode="fit"):
        self.request_id += 1
        self.emit("projection-update", {
            "path": path and os.path.join(self.media, path), "kind": kind, "black": black,
            "transitionMs": transition_ms, "scaleMode": scale_mode, "requestId": self.request_id,
        })

    def command(self, payload):
        self.emit("playback-command", payload)

    def centre(self):
        return self.x.pixel(self.area.x + self.area.width // 2, self.area.y + self.area.height // 2)

    def picture(self):
        """The middle of the output, where the letterboxed picture always lies."""
        w, h = self.area.width // 4, self.area.height // 4
        return self.x.grab(self.area.x + w, self.area.y + h, 2 * w, 2 * h)

    def wait_centre(self, colour, timeout=5):
        try:
            wait_until(lambda: close_to(self.centre(), colour), timeout, what=f"the colour {colour}")
        except Exception:
            self.fail(f"the output's centre is {self.centre()}, not {colour}")

    def output_dom(self):
        """The output page's layers, for failure messages."""
        self.session.switch_to_title("Lumacast Output")
        try:
            return self.session.execute(
                "return [...document.querySelectorAll('#root img, #root video')].map((m) =>"
                " [m.src, m.complete ?? m.readyState, m.naturalWidth ?? m.error?.code, m.parentElement.style.opacity])")
        finally:
            self.session.switch_to_title("Lumacast")

    def keep_screenshot(self, name):
        """Saves the whole screen for a failure message; answers where."""
        path = os.path.join(tempfile.gettempdir(), f"lumacast-output-{name}-{os.getpid()}.png")
        self.x.screenshot(path)
        return path

    def reports(self):
        return self.session.execute("return window.__outputReports")

    # -- the tests

    def test_black_at_start(self):
        self.assertTrue(self.x.window_image(self.output).is_uniform(BLACK))
        self.assertEqual(self.reports(), [])

    def test_images_cross_fade_and_black_returns(self):
        # Blue is shown once first, so that its picture is at hand when the measured fade starts.
        self.project("blue.png", "image", transition_ms=400)
        self.wait_centre(BLUE, timeout=15)
        self.project("red.png", "image", transition_ms=400)
        self.wait_centre(RED, timeout=15)
        time.sleep(0.5)
        self.assertTrue(self.picture().is_uniform(self.centre()), "the red picture is not whole")

        # The fade's start is the first frame that differs from red; halfway is 1 s later.
        self.project("blue.png", "image", transition_ms=2000)
        wait_until(lambda: not close_to(self.centre(), RED), 10, interval=0.01, what="the fade to blue")
        started = time.monotonic()
        time.sleep(1.0)
        halfway = self.centre()
        elapsed = time.monotonic() - started
        # Both layers are partly transparent over black: some of each colour shows, neither whole.
        red, green, blue = halfway
        self.assertGreater(red, 0, f"{halfway} after {elapsed:.2f} s")
        self.assertGreater(blue, 0, f"{halfway} after {elapsed:.2f} s")
        self.assertLess(red, 250, halfway)
        self.assertLess(blue, 250, halfway)
        self.assertLessEqual(green, 3, halfway)
        self.wait_centre(BLUE, timeout=3)

        self.project("blue.png", "image", black=True, transition_ms=400)
        try:
            wait_until(lambda: self.x.window_image(self.output).is_uniform(BLACK), 5, what="black")
        except Exception:
            self.fail(f"the output is not black: {self.keep_screenshot('black')}")
        # Without a current video the black projection's own report is the only one.
        reports = [r["state"] for r in self.reports()]
        self.assertEqual(reports, [{"playing": False, "muted": False, "loop": False, "currentTime": 0,
                                    "duration": 0, "ended": False}])

    def test_video_plays_reports_and_pauses(self):
        for clip in ("clip.webm", "clip.mp4", "clip.mov"):
            with self.subTest(clip=clip):
                self.session.execute("window.__outputReports = []")
                self.project(clip, "video", transition_ms=200)
                # A busy machine may take seconds to open the file; the reports say when it plays.
                wait_until(lambda: any(r["state"]["playing"] and r["state"]["currentTime"] > 0.3
                                       for r in self.reports()), 30, what=f"{clip} playing")
                try:
                    first = wait_until(lambda: (lambda p: None if p.is_uniform(BLACK) else p)(self.picture()),
                                       10, what=f"a picture of {clip}")
                except Exception:
                    self.fail(f"no picture of a playing {clip}: {self.keep_screenshot('no-picture')}, "
                              f"{self.output_dom()}")
                time.sleep(1.0)
                second = self.picture()
                self.assertGreater(changed_pixels(first, second), 200, "the video does not move")

                states = [r["state"] for r in self.reports()]
                playing = [s for s in states if s["playing"]]
                self.assertGreaterEqual(len(playing), 4, states)
                times = [s["currentTime"] for s in playing]
                self.assertEqual(times, sorted(times))
                self.assertGreater(times[-1], times[0])
                self.assertAlmostEqual(playing[-1]["duration"], 10.0, delta=0.2)

                self.command({"type": "pause"})
                # The paused frame may be drawn once more by another path (a level off at edges),
                # so the pictures must come to rest, and then stay so for a second.
                pictures = [self.picture()]

                def at_rest():
                    time.sleep(0.5)
                    pictures.append(self.picture())
                    return changed_pixels(pictures[-2], pictures[-1]) == 0

                wait_until(at_rest, 4, interval=0, what=f"{clip} to stop moving")
                time.sleep(1.0)
                self.assertEqual(changed_pixels(pictures[-1], self.picture()), 0,
                                 f"the video still moves: {self.keep_screenshot('paused')}")
                last = self.reports()[-1]["state"]
                self.assertFalse(last["playing"])
                self.assertFalse(last["ended"])
                self.assertGreater(last["currentTime"], 1.0)
                self.assertLess(last["currentTime"], 9.0)


if __name__ == "__main__":
    unittest.main()
