"""Media files through the host's local-file scheme in the real program: images show, videos
play, learn their length and seek, and names with spaces, "#", "%" and letters outside ASCII
load. The pages' elements are made by script in the operator page, with URLs made the way
`localFileUrl` makes them.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import LumacastTestCase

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


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", *args], check=True, timeout=180)


class TestLocalFiles(LumacastTestCase):
    MONITORS = 2

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.media = tempfile.mkdtemp(prefix="lumacast-local-files-")
        cls.image = os.path.join(cls.media, "still.png")
        ffmpeg("-f", "lavfi", "-i", "color=c=green:s=320x200", "-frames:v", "1", cls.image)
        cls.strange = os.path.join(cls.media, "take #2 100% café Ünïcødé 日本.png")
        shutil.copyfile(cls.image, cls.strange)
        # The folder exists, so only the refusal of ".." keeps "sub/../still.png" from loading.
        os.mkdir(os.path.join(cls.media, "sub"))
        pattern = ["-f", "lavfi", "-i", "testsrc2=s=320x240:r=25:d=10",
                   "-f", "lavfi", "-i", "sine=frequency=440:duration=10"]
        cls.webm = os.path.join(cls.media, "clip.webm")
        ffmpeg(*pattern, "-c:v", "libvpx", "-b:v", "500k", "-c:a", "libvorbis", cls.webm)
        cls.mp4 = os.path.join(cls.media, "clip.mp4")
        ffmpeg(*pattern, "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", cls.mp4)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.media, ignore_errors=True)
        super().tearDownClass()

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
