"""Media files through the host's local-file scheme in the real program: images show, videos
play, learn their length and seek, and names with spaces, "#", "%" and letters outside ASCII
load. The pages' elements are made by script in the operator page, with URLs made the way
`localFileUrl` makes them.
"""

import os
import shutil
import unittest

from media import MediaTestCase, pattern_clip, solid_picture

STRANGE_NAME = "take #2 100% café Ünïcødé 日本.png"

# Loads an image and answers its natural size, or the failure.
LOAD_IMAGE = """
const [path, done] = arguments;
const image = document.createElement('img');
image.onload = () => done({loaded: image.complete && image.naturalWidth > 0,
                           width: image.naturalWidth, height: image.naturalHeight});
image.onerror = () => done({loaded: false});
image.src = window.__LUMACAST__.localFilePrefix + encodeURIComponent(path);
document.body.appendChild(image);
"""

# Loads a video, plays it until its time moves, seeks to 5 s and answers what it saw.
PLAY_AND_SEEK = """
const [path, done] = arguments;
const video = document.createElement('video');
video.muted = true;
video.playsInline = true;
const result = {};
const fail = (why) => done({...result, error: why});
video.onerror = () => fail('media error ' + (video.error && video.error.code));
video.onloadedmetadata = () => {
  result.duration = video.duration;
  video.play().catch((error) => fail('play: ' + error));
};
video.ontimeupdate = () => {
  if (result.played === undefined && video.currentTime > 0.2) {
    result.played = video.currentTime;
    video.onseeked = () => {
      result.seekedTo = video.currentTime;
      video.pause();
      done(result);
    };
    video.currentTime = 5;
  }
};
video.src = window.__LUMACAST__.localFilePrefix + encodeURIComponent(path);
document.body.appendChild(video);
"""


class TestLocalFiles(MediaTestCase):
    MONITORS = 2

    @staticmethod
    def make_media(folder):
        """A still, its copy under a name with characters that need escaping, and two 10 s clips."""
        solid_picture(os.path.join(folder, "still.png"), "green", "320x200")
        shutil.copyfile(os.path.join(folder, "still.png"), os.path.join(folder, STRANGE_NAME))
        # The folder exists, so only the refusal of ".." keeps "sub/../still.png" from loading.
        os.mkdir(os.path.join(folder, "sub"))
        pattern_clip(os.path.join(folder, "clip.webm"), size="320x240", codec="vp8", audio="vorbis")
        pattern_clip(os.path.join(folder, "clip.mp4"), size="320x240", codec="h264", audio="aac")

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.image = os.path.join(cls.media, "still.png")
        cls.strange = os.path.join(cls.media, STRANGE_NAME)
        cls.webm = os.path.join(cls.media, "clip.webm")
        cls.mp4 = os.path.join(cls.media, "clip.mp4")

    def setUp(self):
        super().setUp()
        self.session = self.start_webdriver()
        self.session.switch_to_title("Lumacast")

    def test_prefix_is_loopback_with_a_token(self):
        prefix = self.session.execute("return window.__LUMACAST__.localFilePrefix")
        self.assertRegex(prefix, r"^http://127\.0\.0\.1:[0-9]+/[0-9a-f]{32}/$")
        # The output window has the same prefix.
        self.session.switch_to_title("Lumacast Output")
        self.assertEqual(self.session.execute("return window.__LUMACAST__.localFilePrefix"), prefix)

    def test_images_show(self):
        for path in (self.image, self.strange):
            with self.subTest(path=path):
                answer = self.session.execute_async(LOAD_IMAGE, path)
                self.assertEqual(answer, {"loaded": True, "width": 320, "height": 200})

    def test_refused_and_missing_files_show_nothing(self):
        for path in (os.path.join(self.media, "gone.png"),
                     os.path.join(self.media, "sub", "..", "still.png")):
            with self.subTest(path=path):
                self.assertEqual(self.session.execute_async(LOAD_IMAGE, path), {"loaded": False})

    def test_videos_play_report_their_length_and_seek(self):
        for path in (self.webm, self.mp4):
            with self.subTest(path=os.path.basename(path)):
                answer = self.session.execute_async(PLAY_AND_SEEK, path, timeout=60)
                self.assertNotIn("error", answer, answer)
                self.assertAlmostEqual(answer["duration"], 10.0, delta=0.2)
                self.assertGreater(answer["played"], 0.2)
                self.assertAlmostEqual(answer["seekedTo"], 5.0, delta=0.5)


if __name__ == "__main__":
    unittest.main()
