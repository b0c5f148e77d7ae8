#!/usr/bin/env python3
"""A burst of key presses in the console, then Black: how long Black waits behind them, beside
Black at rest, and where the time of one press goes in the console.

    python3 bench/key_burst.py [--runs N] [--presses N] [--delay-ms MS] [--pictures N]
    (needs build/lumacast-automation)

The automation build runs under the end-to-end harness (Xorg's dummy driver with two monitors
and openbox, the output fullscreen on DUMMY1), `transitionMs` 0, on a folder of 20 full-HD
JPEGs (a grainy test pattern under a tint, so that none is black at the centre). Keys go in
through XTEST with xdotool into the focused console, and the output's centre pixel is polled
with XGetImage. Each run starts the program afresh and measures:

- Black at rest, the reference: B with the console idle and a picture on the output -> the
  output's centre black (the start of the black that then holds for a second), 5 times;
- Black after a burst: `xdotool key --delay 25 --repeat 400 Right` (the defaults), then B at
  once -> the output black, on the same terms;
- the console's lag: when its page handled the last → of the burst (the keydown) after
  xdotool had sent it (its exit), and when it handled B after B was sent; how many presses it
  handled and sent a projection for, and in order;
- the stages of one press in the console, on the page's clock in ms after its keydown, median
  of the burst's presses and of single presses at rest (one a second): handled (the console's
  own key handler has run: the selection is set and the projection posted), posted (the
  "projection-update" post to the host), drawn (the page's tree has taken the new selection
  and preview: a mutation of the grid or the preview), frame (the next animation frame),
  painted (the end of that frame's drawing), preview (the preview's picture loaded), answered
  (the host's answer to the post); and the time between one press's keydown and the next's;
- the CPU time that the main thread of the console's web process, of the output's and of the
  host spent during the burst, per press: unlike the times above it hardly moves with the
  machine's load.

Prints median / worst of each figure over the runs, and the load average.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import WebDriver, XServer, command, open_fullscreen_output, wait_until, write_settings  # noqa: E402
from media import ffmpeg  # noqa: E402

# Every press in the console, on the wall clock that the pages and this script share.
CONSOLE_PROBE = r"""
const base = Date.now() - performance.now();
const now = () => base + performance.now();
const probe = window.__burst = {presses: []};
const current = () => probe.presses[probe.presses.length - 1];
document.addEventListener('keydown', (event) => {
  const press = {key: event.key, keydown: now()};
  probe.presses.push(press);
  requestAnimationFrame(() => {
    press.frame = now();
    // A task queued in the frame runs once the frame's drawing is done.
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { press.painted = now(); };
    channel.port2.postMessage(0);
  });
}, true);
// Added after the console's own handler, so it runs once that one has.
window.addEventListener('keydown', () => { const p = current(); if (p) p.handled = now(); });
const channel = window.webkit.messageHandlers.lumacast;
const post = channel.postMessage.bind(channel);
channel.postMessage = (message) => {
  let call = null;
  try { call = JSON.parse(message); } catch {}
  if (call?.cmd !== 'event.emit' || call.args?.event !== 'projection-update') return post(message);
  const press = current();
  const record = {posted: now(), requestId: call.args.payload.requestId, black: call.args.payload.black};
  if (press && press.posted === undefined) Object.assign(press, record);
  return post(message).then((value) => { record.answered = now(); if (press) press.answered ??= record.answered; return value; });
};
const grid = document.querySelector('main');
const preview = document.querySelectorAll('aside')[1];
const drawn = () => { const p = current(); if (p && p.drawn === undefined) p.drawn = now(); };
new MutationObserver(drawn).observe(grid, {subtree: true, attributes: true, childList: true});
new MutationObserver(drawn).observe(preview, {subtree: true, attributes: true, childList: true});
preview.addEventListener('load', () => { const p = current(); if (p && p.preview === undefined) p.preview = now(); }, true);
"""

STAGES = ("handled", "posted", "drawn", "frame", "painted", "preview", "answered")


def near_black(pixel):
    return all(channel <= 8 for channel in pixel)


def make_pictures(folder, count):
    tints = ("red", "blue", "green", "yellow", "magenta")
    for i in range(count):
        ffmpeg("-f", "lavfi", "-i", f"testsrc2=s=1920x1080,noise=alls=12:allf=u,"
               f"drawbox=c={tints[i % len(tints)]}@0.6:t=fill", "-frames:v", "1", "-q:v", "3",
               os.path.join(folder, f"slide-{i:02d}.jpg"))


def summary(values, unit="ms"):
    if not values:
        return "none"
    return f"median {statistics.median(values):.0f} {unit}, worst {max(values):.0f} {unit} (n={len(values)})"


class Console:
    def __init__(self, x, session, centre):
        self.x, self.session, self.centre = x, session, centre

    def pixel(self):
        return self.x.pixel(*self.centre)

    def wait_for_black(self, since, hold=1.0, timeout=600.0):
        """Wall-clock ms from `since` to the start of the black that then holds for `hold` s."""
        black_from = None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            at = time.time()
            if near_black(self.pixel()):
                black_from = black_from or at
                if at - black_from >= hold:
                    return (black_from - since) * 1000
            else:
                black_from = None
        raise RuntimeError("the output did not go black")

    def wait_for_picture(self):
        wait_until(lambda: not near_black(self.pixel()), 60, interval=0.01, what="a picture on the output")

    def presses(self):
        return self.session.execute("return window.__burst.presses")

    def handled(self):
        return self.session.execute("return window.__burst.presses.length")

    def picture_at_rest(self):
        """→, then the picture it brings on show with the console idle."""
        self.x.press("Right")
        self.wait_for_picture()
        time.sleep(1.5)

    def black_at_rest(self):
        """B with a picture on show and the console idle."""
        self.picture_at_rest()
        sent = time.time()
        self.x.press("b")
        elapsed = self.wait_for_black(sent)
        return elapsed

    def burst(self, presses, delay_ms, processes):
        """The burst, then B: ms to black, when the last → and B were handled, the presses, and
        the main-thread CPU time per press of each process."""
        self.picture_at_rest()
        before = self.handled()
        cpu = {name: main_thread_ms(pid) for name, pid in processes.items()}
        subprocess.run(["xdotool", "key", "--delay", str(delay_ms), "--repeat", str(presses), "Right"],
                       env=self.x.env(), check=True, timeout=600)
        last_sent = time.time()
        b_sent = time.time()
        self.x.press("b")
        to_black = self.wait_for_black(b_sent)
        wait_until(lambda: self.handled() >= before + presses + 1, 600, interval=0.2, what="every press handled")
        time.sleep(1)
        cpu = {name: (main_thread_ms(pid) - cpu[name]) / presses for name, pid in processes.items()}
        burst = self.presses()[before:]
        rights = [p for p in burst if p["key"] == "ArrowRight"]
        black = next((p for p in burst if p["key"] == "b"), None)
        lag = rights[-1]["keydown"] - last_sent * 1000 if rights else None
        b_lag = black["keydown"] - b_sent * 1000 if black else None
        return to_black, lag, b_lag, rights, cpu


def main_thread_ms(pid):
    """CPU time of a process's main thread in ms (user and system), 0 once it has ended. The
    thread's own record, not the process's, which adds up every thread's."""
    try:
        with open(f"/proc/{pid}/task/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def program_processes(driver, session):
    """The host and the two web processes by the window they draw."""
    host = next(pid for pid in driver.program_pids() if command(pid).startswith("lumacast"))
    console, others = driver.web_processes(session)
    return {"host": host, "console": console, "output": others[0]}


def stage_rows(presses):
    rows = []
    for p in presses:
        rows.append({name: p[name] - p["keydown"] for name in STAGES if p.get(name) is not None})
    return rows


def in_order(presses):
    """Whether every press posted one projection, with increasing request ids."""
    ids = [p.get("requestId") for p in presses]
    return None not in ids and all(a < b for a, b in zip(ids, ids[1:]))


def run(x, media, options):
    driver = WebDriver(x)
    try:
        write_settings(driver.env, [media], transitionMs=0)
        driver.start()
        session = driver.new_session()
        operator = x.wait_window("Lumacast")
        centre = open_fullscreen_output(x, session)
        session.switch_to_title("Lumacast")
        wait_until(lambda: session.execute("return document.querySelectorAll('main img').length > 0"), 60,
                   what="the folder's tiles")
        time.sleep(2)
        processes = program_processes(driver, session)
        session.execute(CONSOLE_PROBE)
        x.activate(operator)
        console = Console(x, session, centre)
        at_rest = [console.black_at_rest() for _ in range(options.at_rest)]
        # Single presses at rest, one a second, for the stages of one press.
        start = console.handled()
        for _ in range(options.at_rest):
            x.press("Right")
            time.sleep(1)
        singles = console.presses()[start:]
        to_black, lag, b_lag, rights, cpu = console.burst(options.presses, options.delay_ms, processes)
        return {"at rest": at_rest, "burst": to_black, "lag": lag, "b lag": b_lag, "handled": len(rights), "cpu": cpu,
                "in order": in_order(rights), "burst stages": stage_rows(rights),
                "single stages": stage_rows(singles),
                "gaps": [b["keydown"] - a["keydown"] for a, b in zip(rights, rights[1:])]}
    finally:
        driver.stop()


def stage_summary(rows):
    parts = []
    for name in STAGES:
        values = [r[name] for r in rows if name in r]
        parts.append(f"{name} {statistics.median(values):.1f} / {max(values):.0f}" if values else f"{name} -")
    return "; ".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--presses", type=int, default=400)
    parser.add_argument("--delay-ms", type=int, default=25)
    parser.add_argument("--pictures", type=int, default=20)
    parser.add_argument("--at-rest", type=int, default=5, help="presses of B at rest per run")
    options = parser.parse_args()
    media = tempfile.mkdtemp(prefix="lumacast-burst-")
    x = XServer(2).start()
    try:
        make_pictures(media, options.pictures)
        results = []
        for index in range(options.runs):
            load = [f"{v:.2f}" for v in os.getloadavg()]
            result = run(x, media, options)
            results.append(result)
            print(f"run {index + 1} (load {' '.join(load)}): Black after the burst {result['burst']:.0f} ms, "
                  f"at rest {summary(result['at rest'])}; last → handled {result['lag']:.0f} ms after it was sent, "
                  f"B {result['b lag']:.0f} ms; {result['handled']} of {options.presses} presses handled, "
                  f"{'each projected in order' if result['in order'] else 'NOT each projected in order'}",
                  flush=True)
        at_rest = [t for r in results for t in r["at rest"]]
        print(f"{options.presses} presses of → {options.delay_ms} ms apart through {options.pictures} full-HD "
              f"pictures, then B -> output black: {summary([r['burst'] for r in results])}; "
              f"reference, B at rest: {summary(at_rest)}; "
              f"goal ≤ 2 × at rest + 100 = {2 * statistics.median(at_rest) + 100:.0f} ms")
        print(f"last → handled after it was sent: {summary([r['lag'] for r in results])} (goal ≤ 500 ms); "
              f"B handled after it was sent: {summary([r['b lag'] for r in results])}")
        print("main-thread CPU per press of the burst: " + "; ".join(
            f"{name} {summary([r['cpu'][name] for r in results])}" for name in ("console", "output", "host")))
        print(f"keydown to keydown in the burst: {summary([g for r in results for g in r['gaps']])}")
        print("stages of a press in the console, ms after its keydown (median / worst):")
        print(f"  in the burst: {stage_summary([row for r in results for row in r['burst stages']])}")
        print(f"  at rest:      {stage_summary([row for r in results for row in r['single stages']])}")
        print(f"load average {' '.join(f'{v:.2f}' for v in os.getloadavg())} on {os.cpu_count()} cores")
    finally:
        x.stop()
        shutil.rmtree(media, ignore_errors=True)


if __name__ == "__main__":
    main()
