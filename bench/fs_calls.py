#!/usr/bin/env python3
"""File-system service benchmark: page calls per second for a folder of 10,000 files.

Usage: bench/fs_calls.py [--files N] [--runs N]

Makes a folder of N (default 10,000) empty files, starts the automation build of the program
through WebKitWebDriver on a virtual two-monitor X server, and, from the operator page, calls
`fs.read_dir` on the folder and then `fs.stat` on each entry, one call after the other (each
sent when the previous one has answered), as the console does when it opens a folder. The
time is taken in the page with performance.now() around the whole sequence; the same number
of `path_exists` calls (a host command answered at once on the main thread) gives the floor. Each run (default
5) repeats it; prints the median and the worst run and the calls per second of the median.
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import WebDriver, XServer  # noqa: E402

SCRIPT = """
const [folder, done] = arguments;
// The host answers with JSON text.
const call = async (cmd, args) => JSON.parse(await window.webkit.messageHandlers.lumacast.postMessage({cmd, args}));
(async () => {
  const started = performance.now();
  const entries = await call('fs.read_dir', {path: folder});
  let files = 0;
  for (const entry of entries) {
    const details = await call('fs.stat', {path: folder + '/' + entry.name});
    if (details.isFile) files++;
  }
  const ms = performance.now() - started;
  // The same number of calls of a host command that answers on the main thread at once: the
  // floor that the bridge and the router set.
  const floorStarted = performance.now();
  for (const entry of entries) await call('path_exists', {path: folder + '/' + entry.name});
  done({ms, floorMs: performance.now() - floorStarted, calls: entries.length + 1, files});
})().catch(error => done({error: String(error)}));
"""


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", type=int, default=10_000)
    parser.add_argument("--runs", type=int, default=5)
    options = parser.parse_args()

    parent = tempfile.mkdtemp(prefix="lumacast-fs-bench-")
    folder = os.path.join(parent, "files")
    os.mkdir(folder)
    for i in range(options.files):
        open(os.path.join(folder, f"file{i:05d}.jpg"), "wb").close()

    x = XServer(2).start()
    driver = None
    try:
        driver = WebDriver(x).start()
        session = driver.new_session()
        session.switch_to_title("Lumacast")
        times, floors = [], []
        for run in range(options.runs):
            outcome = session.execute_async(SCRIPT, folder, timeout=600)
            if "error" in outcome or outcome["files"] != options.files:
                print(f"run {run + 1} failed: {outcome}", file=sys.stderr)
                return 1
            times.append(outcome["ms"])
            floors.append(outcome["floorMs"])
            print(f"run {run + 1}: {outcome['ms']:.0f} ms for {outcome['calls']} calls "
                  f"(path_exists floor {outcome['floorMs']:.0f} ms)")
        median = statistics.median(times)
        calls = options.files + 1
        print(f"read_dir + {options.files} stat calls in turn: median {median:.0f} ms, worst {max(times):.0f} ms, "
              f"{calls / (median / 1000):.0f} calls/s; path_exists in turn: {options.files / (statistics.median(floors) / 1000):.0f} calls/s")
        session.close()
    finally:
        if driver:
            driver.stop()
        x.stop()
        shutil.rmtree(parent, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
