#!/usr/bin/env python3
"""The console with a large photo and a video: clicks, folder opening, the preview, the
transport's time and the console's memory, each beside a reference in the same run.

Usage: bench/console_media.py [--runs N] [--photo WxH]
       bench/console_media.py --service N [--interval S]
       bench/console_media.py --first-video N

Makes two folders of four files each, in name order: a red picture, a photo, a short green
video and a blue picture. In the "large" folder the photo is an 8000 x 6000 JPEG of a grainy test
pattern; in the "small" one (the reference) it is 1280 x 720. Starts the test-only
build/lumacast-automation through WebKitWebDriver on a virtual two-monitor X server with
openbox, both folders in the stored settings, and measures, with pixels read by XGetImage:

- open: a click on a folder's sidebar button -> its first tile red again, each folder N times;
- click: a click on the photo's tile -> its amber selection border drawn, beside the same
  click on the red picture's tile;
- step: → from the photo onto the video -> the video's green in the console's preview (the
  first video of the page, then the later ones), beside → onto the blue picture; with the
  longest gap between animation frames in the console's page around each press, which is
  how long its thread stalled, and the stages of each step onto the video on the page's clock:
  the key reaching the page, the preview's video element in the page, its loadstart (the
  engine has made the media player), its loadeddata (the first frame is decoded) and the next
  animation frame after it;
- transport: while the video plays on the output, how long each "playback-state" report takes
  from the output page's send to the console page's hand-over, and to its next frame;
- memory: the proportional set size (PSS) of the console's web process and of the whole
  program (host and WebKit processes) at start, after opening each folder and at the end.

With --service N it measures only memory over a long run instead: a folder of 40 full-HD
JPEGs and 2 videos, N presses of → in the console (default 0.1 s apart, `transitionMs` 0),
and the PSS of the console's web process and of the whole program at 0, 100, 500, 1,000,
2,000 … presses and 30 s after the last.

With --first-video N it starts the program N times afresh on the small folder and, 6 s after
each start, puts the clip into a video element in the console's preview box: the longest gap
between the console's animation frames while it loads, and the time to its first frame.

Prints each figure as median / worst, and the memory figures. The console's web process is
found at the end, as the one that grows when the console's page fills a large buffer.
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import WebDriver, XServer, wait_until, write_settings  # noqa: E402
from media import ffmpeg, solid_picture  # noqa: E402

RED, BLUE, GREEN, AMBER = (255, 0, 0), (0, 0, 255), (0, 255, 0), (255, 185, 0)

# Gaps between animation frames of the console's page, and every "playback-state" report
# that the bridge hands over, stamped with the wall clock.
CONSOLE_PROBE = r"""
const p = window.__probe ??= {gaps: [], reports: []};
if (!p.running) {
  p.running = true;
  let last = performance.now();
  const tick = (t) => { p.gaps.push([Date.now(), t - last]); last = t; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  // The stages of a step onto a video, in wall-clock ms.
  const wall = () => performance.timeOrigin + performance.now();
  document.addEventListener('keydown', () => { p.step = {key: wall()}; }, true);
  const box = document.querySelectorAll('aside')[1].querySelector('.aspect-video');
  new MutationObserver(() => {
    const video = box.querySelector('video');
    if (!video || video === p.video || !p.step) return;
    p.video = video;
    const step = p.step;
    step.element = wall();
    video.addEventListener('loadstart', () => { step.loadstart = wall(); }, {once: true});
    video.addEventListener('loadeddata', () => {
      step.loadeddata = wall();
      requestAnimationFrame(() => { step.frame = wall(); });
    }, {once: true});
  }).observe(box, {childList: true, subtree: true});
  const globals = window.__LUMACAST__;
  const deliver = globals.deliver;
  globals.deliver = (event, payload) => {
    const received = Date.now();
    deliver(event, payload);
    if (event === 'playback-state') {
      const report = [payload.currentTime, received, null];
      p.reports.push(report);
      requestAnimationFrame(() => { report[2] = Date.now(); });
    }
  };
}
"""

# Counts the grid's leaving (1) and its coming back (2).
OPEN_PROBE = r"""
window.__opened = 0;
const observer = new MutationObserver(() => {
  const grid = document.querySelector('main .grid');
  if (window.__opened === 0 && !grid) window.__opened = 1;
  if (window.__opened === 1 && grid) { window.__opened = 2; observer.disconnect(); }
});
observer.observe(document.body, {childList: true, subtree: true});
"""

OUTPUT_PROBE = r"""
const channel = window.webkit.messageHandlers.lumacast;
const p = window.__probe ??= {sent: []};
if (!channel.__post) {
  channel.__post = channel.postMessage.bind(channel);
  channel.postMessage = (message) => {
    // The bridge posts each call as JSON text.
    const call = typeof message === 'string' ? JSON.parse(message) : message;
    if (call.cmd === 'event.emit' && call.args.event === 'playback-state')
      p.sent.push([call.args.payload.currentTime, Date.now()]);
    return channel.__post(message);
  };
}
"""


# The stages of a step onto a video that the probe stamps, in their order.
STEP_STAGES = ("key", "element", "loadstart", "loadeddata", "frame")


def near(pixel, colour, tolerance=50):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def pss_kib(pid: int) -> int:
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def make_folder(parent: str, name: str, photo: str) -> str:
    folder = os.path.join(parent, name)
    os.mkdir(folder)
    solid_picture(os.path.join(folder, "a-red.png"), "red", "1280x720")
    # Grain, so that the photo takes about as much decoding as a camera's.
    ffmpeg("-f", "lavfi", "-i", f"testsrc2=s={photo},noise=alls=30:allf=u", "-frames:v", "1", "-q:v", "3",
           os.path.join(folder, "b-photo.jpg"))
    ffmpeg("-f", "lavfi", "-i", "color=c=lime:s=640x360:r=25:d=20", "-c:v", "libx264", "-preset", "ultrafast",
           "-pix_fmt", "yuv420p", os.path.join(folder, "c-clip.mp4"))
    solid_picture(os.path.join(folder, "d-blue.png"), "blue", "1280x720")
    return folder


def summary(values, unit="ms"):
    if not values:
        return "none"
    return f"median {statistics.median(values):.0f} {unit}, worst {max(values):.0f} {unit} (n={len(values)})"


class Bench:
    def __init__(self, x, session, driver, operator):
        self.x, self.session, self.driver, self.operator = x, session, driver, operator
        self.origin = x.geometry(operator)
        self.red_tile = None

    def rect(self, script):
        r = self.session.execute(f"const e = {script}; if (!e) return null; const r = e.getBoundingClientRect();"
                                 "return [r.left, r.top, r.width, r.height];")
        if r is None:
            raise RuntimeError(f"nothing found by {script}")
        return r

    def screen(self, left, top):
        return int(self.origin.x + left), int(self.origin.y + top)

    def tile(self, name):
        return self.rect(f"document.querySelector('[title=\"{name}\"]')?.closest('button')")

    def timed_click(self, point, done, timeout=60):
        self.x.run(["xdotool", "mousemove", "--sync", "5", "1075"])
        time.sleep(0.5)
        start = time.monotonic()
        self.x.click(*point, timed=True)
        wait_until(done, timeout, interval=0.005, what="the click's drawing")
        return (time.monotonic() - start) * 1000

    def open_folder(self, index):
        """A click on the index-th folder button -> the red picture's tile drawn again."""
        buttons = self.session.execute(
            "return [...document.querySelectorAll('aside')[0].querySelectorAll('.overflow-y-auto button')]"
            ".map(b => { const r = b.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; });")
        if self.red_tile is None:
            left, top, width, height = self.tile("a-red.png")
            self.red_tile = self.screen(left + width / 2, top + height / 3)
        self.x.run(["xdotool", "mousemove", "--sync", "5", "1075"])
        time.sleep(0.5)
        start = time.monotonic()
        self.session.execute(OPEN_PROBE)
        self.x.click(*self.screen(*buttons[index]), timed=True)
        # "Loading…" replaces the grid first, then the tiles come back; a small folder may
        # come back before a frame shows the text, so the page tells when they are back.
        wait_until(lambda: self.session.execute("return window.__opened === 2"), 60, interval=0.02,
                   what="the listing")
        wait_until(lambda: near(self.x.pixel(*self.red_tile), RED), 60, interval=0.005, what="the red tile")
        return (time.monotonic() - start) * 1000

    def select_time(self, name):
        left, top, width, height = self.tile(name)
        border = self.screen(left + 0.5, top + height / 2)
        inside = self.screen(left + width / 2, top + height / 3)
        return self.timed_click(inside, lambda: near(self.x.pixel(*border), AMBER, 60))

    def preview_point(self):
        left, top, width, height = self.rect("document.querySelectorAll('aside')[1].querySelector('.aspect-video')")
        return self.screen(left + width / 2, top + height / 2)

    def step_time(self, colour):
        """→ once; ms until the preview's centre shows `colour` (None: any change), and the
        longest gap between the console's frames from the press to two seconds after."""
        point = self.preview_point()
        before = self.x.pixel(*point)
        press = time.time()
        start = time.monotonic()
        self.x.run(["xdotool", "key", "Right"])
        if colour is None:
            wait_until(lambda: not near(self.x.pixel(*point), before, 30), 30, interval=0.005, what="the preview")
        else:
            wait_until(lambda: near(self.x.pixel(*point), colour), 30, interval=0.005, what="the preview")
        elapsed = (time.monotonic() - start) * 1000
        time.sleep(2)
        gaps, stamps = self.session.execute("return [window.__probe.gaps.splice(0), window.__probe.step]")
        stall = max((gap for at, gap in gaps if at >= press * 1000 - 20), default=0)
        stages = {name: stamps[name] - press * 1000 for name in STEP_STAGES if stamps and name in stamps}
        stages["pixel"] = elapsed
        return elapsed, stall, stages

    def pss(self):
        """PSS in KiB of each of the program's processes."""
        return {pid: pss_kib(pid) for pid in self.driver.program_pids()}

    def find_console_process(self):
        self.console_pid, _ = self.driver.web_processes(self.session)


def make_service_folder(parent: str) -> str:
    folder = os.path.join(parent, "service")
    os.mkdir(folder)
    ffmpeg("-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=1", "-frames:v", "40", "-q:v", "3",
           os.path.join(folder, "slide%02d.jpg"))
    for name in ("talk1.mp4", "talk2.mp4"):
        ffmpeg("-f", "lavfi", "-i", "testsrc2=s=1280x720:r=25:d=10", "-c:v", "libx264", "-preset", "ultrafast",
               "-pix_fmt", "yuv420p", os.path.join(folder, name))
    return folder


def start(x, driver, folders, first_tile) -> "Bench":
    """The program on `folders`, with `transitionMs` 0, once the first folder's tiles are in."""
    write_settings(driver.env, folders, transitionMs=0)
    driver.start()
    session = driver.new_session()
    operator = x.wait_window("Lumacast", timeout=60)
    x.wait_window("Lumacast Output", timeout=60)
    session.switch_to_title("Lumacast")
    wait_until(lambda: session.execute(f"return !!document.querySelector('main .grid [title=\"{first_tile}\"]')"),
               60, what="the first folder's tiles")
    time.sleep(2)
    return Bench(x, session, driver, operator)


# The first video element of the console's page, put into the preview box as the preview does.
FIRST_VIDEO = r"""
const [url, done] = arguments;
const gaps = [];
let last = performance.now();
let loaded = -1;
const tick = (t) => {
  gaps.push(t - last);
  last = t;
  if (gaps.length < 150) requestAnimationFrame(tick);
  else done({stall: Math.max(...gaps), loaded});
};
requestAnimationFrame(tick);
setTimeout(() => {
  const start = performance.now();
  const video = document.createElement('video');
  video.muted = true;
  video.className = 'h-full w-full object-contain';
  video.addEventListener('loadeddata', () => { loaded = performance.now() - start; }, {once: true});
  video.src = url;
  document.querySelectorAll('aside')[1].querySelector('.aspect-video').appendChild(video);
}, 200);
"""


def first_video(x, work, starts) -> None:
    folder = make_folder(work, "small", "1280x720")
    stalls, loads = [], []
    for _ in range(starts):
        driver = WebDriver(x)
        try:
            bench = start(x, driver, [folder], "a-red.png")
            time.sleep(6)
            url = bench.session.execute("return window.__LUMACAST__.localFilePrefix") + \
                urllib.parse.quote(os.path.join(folder, "c-clip.mp4"), safe="")
            outcome = bench.session.execute_async(FIRST_VIDEO, url, timeout=60)
            stalls.append(outcome["stall"])
            loads.append(outcome["loaded"])
        finally:
            driver.stop()
    print(f"the console's first video element: longest frame gap {summary(stalls)}; "
          f"first frame loaded after {summary(loads)}")


def print_memory(bench, memory) -> None:
    bench.find_console_process()
    for name, sizes in memory:
        print(f"PSS {name}: console's web process {sizes.get(bench.console_pid, 0) / 1024:.0f} MiB, "
              f"whole program {sum(sizes.values()) / 1024:.0f} MiB", flush=True)


def service(x, work, presses, interval) -> None:
    folder = make_service_folder(work)
    driver = WebDriver(x)
    try:
        bench = start(x, driver, [folder], "slide01.jpg")
        x.activate(bench.operator)
        marks = [0, 100, 500] + list(range(1000, presses + 1, 1000))
        memory = [("at 0 presses", bench.pss())]
        for done in range(1, presses + 1):
            x.run(["xdotool", "key", "Right"])
            time.sleep(interval)
            if done in marks:
                memory.append((f"at {done} presses", bench.pss()))
        time.sleep(30)
        memory.append(("30 s after", bench.pss()))
        print_memory(bench, memory)
    finally:
        driver.stop()


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--photo", default="8000x6000")
    parser.add_argument("--service", type=int, default=0)
    parser.add_argument("--interval", type=float, default=0.1)
    parser.add_argument("--first-video", type=int, default=0)
    options = parser.parse_args()

    work = tempfile.mkdtemp(prefix="lumacast-bench-")
    x = XServer(2).start()
    driver = None
    try:
        if options.service:
            service(x, work, options.service, options.interval)
            return 0
        if options.first_video:
            first_video(x, work, options.first_video)
            return 0
        large = make_folder(work, "large", options.photo)
        small = make_folder(work, "small", "1280x720")
        driver = WebDriver(x)
        bench = start(x, driver, [small, large], "a-red.png")
        session, operator = bench.session, bench.operator
        memory = [("start", bench.pss())]

        opens = {"small": [], "large": []}
        for _ in range(options.runs):
            opens["large"].append(bench.open_folder(1))
            opens["small"].append(bench.open_folder(0))
        time.sleep(1)
        memory.append(("after opening both folders", bench.pss()))

        # Clicks, in the large folder.
        bench.open_folder(1)
        time.sleep(2)
        memory.append(("large folder on show", bench.pss()))
        clicks = {"photo": [], "picture": []}
        for _ in range(options.runs):
            clicks["photo"].append(bench.select_time("b-photo.jpg"))
            clicks["picture"].append(bench.select_time("a-red.png"))

        # Steps through the small folder: red -> photo -> video -> blue -> red ...
        bench.open_folder(0)
        session.execute(CONSOLE_PROBE)
        bench.select_time("a-red.png")
        x.activate(operator)
        steps = {"video": [], "picture": []}
        stalls = {"first video": [], "video": [], "picture": []}
        step_stages = []
        for run in range(options.runs):
            bench.step_time(None)  # onto the photo
            elapsed, stall, stages = bench.step_time(GREEN)
            steps["video"].append(elapsed)
            stalls["first video" if run == 0 else "video"].append(stall)
            step_stages.append(stages)
            elapsed, stall, _ = bench.step_time(BLUE)
            steps["picture"].append(elapsed)
            stalls["picture"].append(stall)
            bench.step_time(RED)

        # The transport's time while the video plays on the output, with the large photo's
        # tile on the console's screen.
        bench.open_folder(1)
        bench.select_time("b-photo.jpg")
        x.activate(operator)
        handles = session.handles()
        console_handle = session.switch_to_title("Lumacast")
        output_handle = next(h for h in handles if h != console_handle)
        session.switch_to(output_handle)
        session.execute(OUTPUT_PROBE)
        session.switch_to(console_handle)
        session.execute("window.__probe.reports.splice(0)")
        bench.step_time(GREEN)
        time.sleep(6)
        memory.append(("video playing, large photo selected", bench.pss()))
        reports = session.execute("return window.__probe.reports.splice(0)")
        session.switch_to(output_handle)
        sent = {round(t, 3): at for t, at in session.execute("return window.__probe.sent")}
        session.switch_to(console_handle)
        delivery = [received - sent[round(t, 3)] for t, received, _ in reports if round(t, 3) in sent]
        drawn = [drawn - sent[round(t, 3)] for t, _, drawn in reports if drawn and round(t, 3) in sent]

        print(f"photo {options.photo}")
        print(f"open the folder with the photo: {summary(opens['large'])}; "
              f"reference, the small one: {summary(opens['small'])}")
        print(f"click -> selection border, the photo's tile: {summary(clicks['photo'])}; "
              f"reference, a 1280 x 720 picture's tile: {summary(clicks['picture'])}")
        print(f"step onto the video -> shown in the preview: {summary(steps['video'])}; "
              f"reference, onto a picture: {summary(steps['picture'])}")
        print("  its stages, ms after the press (median / worst): " + "; ".join(
            f"{name} {statistics.median(values):.0f} / {max(values):.0f}"
            for name in (*STEP_STAGES, "pixel")
            if (values := [stages[name] for stages in step_stages if name in stages])))
        print("longest frame gap of the console around a step: " +
              "; ".join(f"{name} {summary(values)}" for name, values in stalls.items()))
        print(f"playback-state report, output's send -> console's hand-over: {summary(delivery)}; "
              f"-> console's next frame: {summary(drawn)}")
        print_memory(bench, memory)
        return 0
    finally:
        if driver is not None:
            driver.stop()
        x.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
