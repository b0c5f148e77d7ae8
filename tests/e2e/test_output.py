"""The output window on the real program: projections and playback commands go in as events
emitted from the operator page (through WebDriver), and what the output window draws is read
back from the X server.
"""

import os
import time
import unittest

from harness import ABSENT_DISPLAY, artifact_path, changed_pixels, close_to, wait_fullscreen_on_second, wait_until
from media import MediaTestCase, ffmpeg, pattern_clip, playback_command, project, solid_picture

BLACK = (0, 0, 0)
RED = (255, 0, 0)
BLUE = (0, 0, 255)
WHITE = (255, 255, 255)
LIME = (0, 255, 0)

def dark(colour):
    return max(colour) < 40

# The listener id under which this suite's recorder of "playback-state" registers itself; the
# page's own listeners count up from 1.
RECORDER_HANDLER = 900001

# Sends `count` projections `gapMs` apart from the current page, alternating two images with a
# video every fifth; answers once the last has been sent.
STREAM = """
const [folder, count, gapMs, firstId, done] = arguments;
const channel = window.webkit.messageHandlers.lumacast;
let sent = 0;
const next = () => {
  const video = sent % 5 === 4;
  const path = folder + (video ? '/clip.webm' : sent % 2 ? '/red.png' : '/blue.png');
  channel.postMessage({cmd: 'event.emit', args: {event: 'projection-update', payload: {
    path, kind: video ? 'video' : 'image', black: false, transitionMs: 400, scaleMode: 'fit',
    requestId: firstId + sent}}});
  if (++sent < count) setTimeout(next, gapMs); else done(null);
};
next();
"""

# Counts the output page's layers and video elements on every frame.
COUNT_LAYERS = """
const counts = window.__layerCounts = [];
const tick = () => {
  counts.push([document.querySelectorAll('[data-layer-id]').length, document.querySelectorAll('video').length]);
  requestAnimationFrame(tick);
};
requestAnimationFrame(tick);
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



class TestOutputWindow(MediaTestCase):
    MONITORS = 2

    @staticmethod
    def make_media(folder):
        """Four solid images, a solid blue clip, a large noisy green photo and a 10 s clip of a moving
        test pattern in three containers."""
        for colour in ("red", "blue", "white", "lime"):
            solid_picture(os.path.join(folder, f"{colour}.png"), colour, "640x512")
        ffmpeg("-f", "lavfi", "-i", "color=c=blue:s=640x360:r=25:d=10", "-c:v", "libx264", "-preset", "ultrafast",
               "-pix_fmt", "yuv420p", os.path.join(folder, "blue.mp4"))
        # A picture as large as a camera's, with noise, so that it takes its time to decode.
        ffmpeg("-f", "lavfi", "-i", "color=c=lime:s=8000x6000,noise=alls=24:allf=u", "-frames:v", "1", "-q:v", "4",
               os.path.join(folder, "large.jpg"))
        pattern_clip(os.path.join(folder, "clip.webm"), codec="vp8", audio="vorbis")
        pattern_clip(os.path.join(folder, "clip.mp4"), codec="h264", audio="aac")
        pattern_clip(os.path.join(folder, "clip.mov"), codec="h264")
        # Text under a picture's name: the engine cannot decode it.
        with open(os.path.join(folder, "notes.png"), "w") as notes:
            notes.write("Running order: welcome, slides, video, questions.\n")

    def setUp(self):
        super().setUp()
        self.request_id = 0
        self.session = self.start_webdriver(settings={"folders": [self.media],
                                                      "outputDisplayName": ABSENT_DISPLAY})
        self.output = self.x.wait_window("Lumacast Output")
        # The page is ready once its component has drawn; its listeners register right after.
        self.session.switch_to_title("Lumacast Output")
        wait_until(lambda: self.session.execute("return !!document.querySelector('#root > div')"), 30,
                   what="the output page")
        self.session.switch_to_title("Lumacast")
        error = self.session.execute_async(RECORD_REPORTS, RECORDER_HANDLER)
        self.assertIsNone(error)
        # The start-up hook makes the window fullscreen on DUMMY1 in steps; every look at the
        # output below reads this area, so it must be the final one.
        wait_fullscreen_on_second(self.x, self.output, 30)
        self.area = self.x.geometry(self.output)

    # -- helpers

    def project(self, path=None, kind=None, black=False, transition_ms=400):
        self.request_id += 1
        project(self.session, path and os.path.join(self.media, path), kind, self.request_id, black=black,
                transition_ms=transition_ms)

    def centre(self):
        return self.x.pixel(self.area.x + self.area.width // 2, self.area.y + self.area.height // 2)

    def picture(self):
        """The middle of the output, where the letterboxed picture always lies."""
        w, h = self.area.width // 4, self.area.height // 4
        return self.x.grab(self.area.x + w, self.area.y + h, 2 * w, 2 * h)

    def wait_centre(self, colour, timeout=15):
        try:
            wait_until(lambda: close_to(self.centre(), colour), timeout, what=f"the colour {colour}")
        except Exception:
            self.fail(f"the output's centre is {self.centre()}, not {colour}: {self.keep_screenshot('centre')}")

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
        path = artifact_path(f"output-{self._testMethodName}-{name}.png")
        self.x.screenshot(path)
        return path

    def reports(self):
        return self.session.execute("return window.__outputReports")

    def watch_centre(self, until, timeout=60, at_least_s=0.0):
        """Polls the output's centre until `until(colour)`, and for at least `at_least_s`;
        answers every colour seen."""
        samples = []
        start = time.monotonic()

        def arrived():
            samples.append(self.centre())
            return until(samples[-1]) and time.monotonic() - start >= at_least_s

        try:
            wait_until(arrived, timeout, interval=0.002, what="the new picture")
        except Exception:
            self.fail(f"the new picture did not come; seen {sorted(set(samples))[:20]}: "
                      f"{self.keep_screenshot('never')}, {self.output_dom()}")
        return samples

    # -- the tests

    def test_black_at_start(self):
        wait_until(lambda: self.x.window_image(self.output).is_uniform(BLACK), 15, what="a black output")
        self.assertEqual(self.reports(), [])

    def test_images_cross_fade_and_black_returns(self):
        # Blue is shown once first, so that its picture is at hand when the measured fade starts.
        self.project("blue.png", "image", transition_ms=400)
        self.wait_centre(BLUE)
        self.project("red.png", "image", transition_ms=400)
        self.wait_centre(RED)
        # The red picture fills the middle once its fade-in has ended.
        try:
            wait_until(lambda: (lambda p: close_to(p.pixel(0, 0), RED) and p.is_uniform())(self.picture()), 15,
                       what="the whole red picture")
        except Exception:
            self.fail(f"the red picture is not whole: {self.keep_screenshot('red')}")

        # During a 2 s fade the blue picture comes in over the red one, which stays whole under
        # it: some of each colour shows, neither is whole, and no frame is darker than both, as
        # it would be were the red one fading out over the black background at the same time.
        # The centre is polled through the fade, so a slow machine that draws it late still
        # shows such a frame.
        self.project("blue.png", "image", transition_ms=2000)
        samples = []

        def mixed():
            samples.append(self.centre())
            red, _, blue = samples[-1]
            return 0 < red < 250 and 0 < blue < 250

        try:
            wait_until(mixed, 20, interval=0.01, what="a frame with both pictures")
        except Exception:
            self.fail(f"no frame of the fade shows both pictures; seen: {sorted(set(samples))[:20]}")
        samples += self.watch_centre(lambda seen: close_to(seen, BLUE), timeout=15)
        self.assertLessEqual(max(green for _, green, _ in samples), 3, samples)
        self.assertGreaterEqual(min(red + blue for red, _, blue in samples), 245, sorted(set(samples))[:20])

        self.project("blue.png", "image", black=True, transition_ms=400)
        try:
            wait_until(lambda: self.x.window_image(self.output).is_uniform(BLACK), 15, what="black")
        except Exception:
            self.fail(f"the output is not black: {self.keep_screenshot('black')}")
        # Without a current video the black projection's own report is the only one.
        wait_until(self.reports, 15, what="the report of the black projection")
        reports = [r["state"] for r in self.reports()]
        self.assertEqual(reports, [{"playing": False, "muted": False, "loop": False, "currentTime": 0,
                                    "duration": 0, "ended": False}])

    def test_black_keeps_what_it_hid_hidden(self):
        # Once Black has hidden the white picture, nothing of it shows again: the next picture
        # comes in from black alone. Each case polls the output's centre through every fade it
        # starts, and a while longer, until the last picture is on screen.
        def black(transition_ms=400):
            self.project("white.png", "image", black=True, transition_ms=transition_ms)

        def through(action, until, fade_ms):
            action()
            return self.watch_centre(until, timeout=30, at_least_s=fade_ms / 1000 + 0.6)

        def part_way(channel):
            return lambda seen: 30 < seen[channel] < 200

        is_black = lambda seen: seen == BLACK  # noqa: E731
        is_blue = lambda seen: seen[2] > 230 and max(seen[:2]) <= 8  # noqa: E731

        def picture(name, colour, transition_ms=400, kind="image"):
            until = is_blue if colour == BLUE else lambda seen: close_to(seen, colour)
            return through(lambda: self.project(name, kind, transition_ms=transition_ms), until, transition_ms)

        def white_then_black(transition_ms=400):
            self.project("white.png", "image", transition_ms=0)
            self.wait_centre(WHITE)
            through(lambda: black(transition_ms), is_black, transition_ms)

        # Each case answers what it saw before its last projection and after it, and the channels
        # of another picture that Black hid, which must stay dark after it as well. A fade that
        # Black is to interrupt lasts 2 s, so that a frame in its middle comes however slow the
        # machine.
        def after_black(name, transition_ms=400, kind="image"):
            white_then_black()
            return [], picture(name, BLUE, transition_ms, kind), ()

        def fade_out_of_black():
            white_then_black()
            seen = through(lambda: self.project("blue.png", "image", transition_ms=2000), part_way(2), 0)
            seen += through(black, is_black, 400)
            return seen, picture("lime.png", LIME), (2,)

        def cross_fade():
            self.project("white.png", "image", transition_ms=0)
            self.wait_centre(WHITE)
            through(lambda: self.project("lime.png", "image", transition_ms=2000), part_way(0), 0)
            through(black, is_black, 400)
            return [], picture("blue.png", BLUE), (1,)

        def twice(transition_ms):
            white_then_black(transition_ms)
            seen = through(lambda: black(transition_ms), is_black, 400)
            return seen, picture("blue.png", BLUE, transition_ms), ()

        # The middle of a fade may fall between two of a busy machine's frames, so the first case,
        # the common one, runs three times.
        cases = {
            **{f"a picture at 400 ms, round {n}": lambda: after_black("blue.png") for n in (1, 2, 3)},
            "a cut": lambda: after_black("blue.png", 0),
            "a video": lambda: after_black("blue.mp4", kind="video"),
            "Black pressed twice": lambda: twice(400),
            "Black pressed twice at 0 ms": lambda: twice(0),
            "Black during the fade out of Black": fade_out_of_black,
            "Black during a cross-fade": cross_fade,
        }
        for case, run in cases.items():
            with self.subTest(case=case):
                before, after, also_hidden = run()
                seen = before + after
                self.assertLessEqual(max(red for red, _, _ in seen), 8,
                                     f"the hidden white picture showed: {sorted(set(seen))[-10:]}")
                for channel in also_hidden:
                    self.assertLessEqual(max(colour[channel] for colour in after), 8,
                                         f"the other hidden picture showed: {sorted(set(after))[-10:]}")

        with self.subTest(case="a picture while Black is still fading in"):
            self.project("white.png", "image", transition_ms=0)
            self.wait_centre(WHITE)
            black(2000)
            wait_until(lambda: self.centre()[0] < 100, 15, interval=0.002, what="the white half hidden")
            at_projection = self.centre()[0]
            after = picture("blue.png", BLUE)
            self.assertLessEqual(max(red for red, _, _ in after), at_projection,
                                 f"the white grew brighter than {at_projection}: {sorted(set(after))[-10:]}")

    def test_cuts_between_images_show_no_black_frame(self):
        for name, colour in (("red.png", RED), ("blue.png", BLUE)):
            self.project(name, "image", transition_ms=0)
            self.wait_centre(colour)
        for name, colour in (("red.png", RED), ("blue.png", BLUE)) * 4:
            self.project(name, "image", transition_ms=0)
            samples = self.watch_centre(lambda seen: close_to(seen, colour), timeout=15)
            self.assertEqual([s for s in samples if dark(s)], [], f"a black frame on the cut to {name}")

    def test_file_that_cannot_be_loaded_leaves_the_output_black(self):
        self.project("red.png", "image", transition_ms=0)
        self.wait_centre(RED)
        self.project("notes.png", "image", transition_ms=0)
        # Its layer draws nothing: no broken-image icon in the middle, no border round the edge.
        try:
            wait_until(lambda: max(self.x.window_image(self.output).rgb) <= 8, 15, what="a black output")
        except Exception:
            self.fail(f"the output shows more than black: {self.keep_screenshot('broken')}, {self.output_dom()}")
        time.sleep(1)
        if max(self.x.window_image(self.output).rgb) > 8:
            self.fail(f"the output no longer black a second later: {self.keep_screenshot('later')}")

    def test_slow_picture_keeps_the_old_one_until_it_can_be_drawn(self):
        self.project("red.png", "image", transition_ms=0)
        self.wait_centre(RED)
        self.project("large.jpg", "image", transition_ms=1000)
        # Red until the green picture comes; never the black between them.
        samples = self.watch_centre(lambda seen: seen[1] > 150 and seen[0] < 20, timeout=90)
        self.assertEqual([s for s in samples if dark(s)], [], "black while the large picture loaded")

    def test_stream_faster_than_the_clean_up_keeps_only_the_layers_on_screen(self):
        self.session.switch_to_title("Lumacast Output")
        self.session.execute(COUNT_LAYERS)
        self.session.switch_to_title("Lumacast")
        # 200 projections 20 ms apart, while each fade lasts 400 ms; the last is a picture.
        self.assertIsNone(self.session.execute_async(STREAM, self.media, 199, 20, 1000, timeout=120))
        self.session.switch_to_title("Lumacast Output")
        try:
            wait_until(lambda: self.session.execute("return window.__layerCounts.at(-1)") == [1, 0], 30,
                       what="one layer left")
        finally:
            counts = self.session.execute("return window.__layerCounts")
            self.session.switch_to_title("Lumacast")
        # The picture on screen, those fading out over 400 ms (at most one a frame) and the one coming in.
        self.assertLessEqual(max(layers for layers, _ in counts), 30, counts[-40:])
        self.wait_centre(BLUE)

    def test_video_plays_reports_and_pauses(self):
        for clip in ("clip.webm", "clip.mp4", "clip.mov"):
            with self.subTest(clip=clip):
                self.session.execute("window.__outputReports = []")
                self.project(clip, "video", transition_ms=200)
                # A busy machine may take seconds to open the file; the reports say when it plays.
                try:
                    wait_until(lambda: any(r["state"]["playing"] and r["state"]["currentTime"] > 0.3
                                           for r in self.reports()), 60, what=f"{clip} playing")
                except Exception:
                    self.fail(f"{clip} not playing: {self.keep_screenshot('not-playing')}, {self.output_dom()}, "
                              f"last reports {self.reports()[-3:]}")
                try:
                    first = wait_until(lambda: (lambda p: None if p.is_uniform(BLACK) else p)(self.picture()),
                                       20, what=f"a picture of {clip}")
                except Exception:
                    self.fail(f"no picture of a playing {clip}: {self.keep_screenshot('no-picture')}, "
                              f"{self.output_dom()}")
                try:
                    wait_until(lambda: changed_pixels(first, self.picture()) > 200, 20, interval=0.2,
                               what=f"{clip} to move")
                except Exception:
                    self.fail(f"the video does not move: {self.keep_screenshot('still')}")

                # Several reports come while it plays, with a time that only grows.
                playing = lambda: [r["state"] for r in self.reports() if r["state"]["playing"]]  # noqa: E731
                wait_until(lambda: len(playing()) >= 4, 30, what=f"four reports of {clip} playing")
                states = playing()
                times = [s["currentTime"] for s in states]
                self.assertEqual(times, sorted(times))
                self.assertGreater(times[-1], times[0])
                self.assertAlmostEqual(states[-1]["duration"], 10.0, delta=0.2)

                playback_command(self.session, {"type": "pause"})
                # The paused frame may be drawn once more by another path (a level off at edges),
                # so the pictures must come to rest, and then stay so for a second.
                pictures = [self.picture()]

                def at_rest():
                    time.sleep(0.5)
                    pictures.append(self.picture())
                    return changed_pixels(pictures[-2], pictures[-1]) == 0

                try:
                    wait_until(at_rest, 15, interval=0, what=f"{clip} to stop moving")
                except Exception:
                    self.fail(f"{clip} still moves after the pause: {self.keep_screenshot('pausing')}")
                time.sleep(1.0)
                self.assertEqual(changed_pixels(pictures[-1], self.picture()), 0,
                                 f"the video still moves: {self.keep_screenshot('paused')}")
                # The pause's own report may come a moment after the picture stops.
                last = wait_until(lambda: (lambda s: None if s["playing"] else s)(self.reports()[-1]["state"]), 15,
                                  what=f"a report of {clip} paused")
                # It stopped where it was: past the last time it reported while playing, far from the end.
                self.assertFalse(last["ended"])
                self.assertGreaterEqual(last["currentTime"], times[-1])
                self.assertLess(last["currentTime"], 9.0)


if __name__ == "__main__":
    unittest.main()
