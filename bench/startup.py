#!/usr/bin/env python3
"""Start-up benchmark: exec -> both pages drawn, and the memory of the running program.

Usage: bench/startup.py [--runs N] [--binary PATH] [--monitors 1|2] [--reference [PATH]]

Runs the program N times (default 10) on one virtual two-monitor X server with openbox, each
time with a fresh HOME, and times from just before exec until both windows are mapped, the
console's page has drawn its layout (harness.console_drawn: the header's brand and buttons
are up, not a bare background or the loading notice) and the output window's client area is
black. Windows are found with
xdotool and pixels read with XGetImage, so the resolution is a few tens of milliseconds.
Then, with the program settled for two seconds, it sums the PSS of the program and every
process below it (the WebKit web and network processes) from /proc/PID/smaps_rollup.
Prints the median and the worst of both.

With --reference it also runs the bare two-window web-view program of bench/bare_webview.cpp
(built as $LUMACAST_BUILD_DIR/bench/lumacast-bare-webview), alternating with the program, and
prints the ratios of the two medians: both figures then come from one machine state.
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import Program, XServer, console_drawn, descendants, program_path  # noqa: E402

OPERATOR, OUTPUT = "Lumacast", "Lumacast Output"


def pss_kib(pid: int) -> int:
    total = 0
    for process in [pid, *descendants(pid)]:
        try:
            with open(f"/proc/{process}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass  # a process that ended between the listing and the read
    return total


def mapped_window(x: XServer, title: str):
    for window in x.find_windows(title):
        geometry = x.geometry(window)
        if geometry.mapped:
            return geometry
    return None


def one_run(x: XServer, binary: str, timeout: float = 60) -> tuple[float, int]:
    program = Program(x, binary)
    try:
        start = time.monotonic()
        program.start()
        operator = output = None
        operator_drawn = output_black = False
        while not (operator_drawn and output_black):
            if time.monotonic() - start > timeout:
                raise RuntimeError(f"not drawn after {timeout} s; stderr: {program.stderr_text()[-2000:]}")
            if not program.running():
                raise RuntimeError(f"the program ended with {program.process.returncode}")
            operator = operator or mapped_window(x, OPERATOR)
            output = output or mapped_window(x, OUTPUT)
            if operator and not operator_drawn:
                image = x.grab(operator.x, operator.y, operator.width, operator.height)
                operator_drawn = console_drawn(image)
            if output and not output_black:
                # The start-up placement may move the window: read where it is now.
                output = mapped_window(x, OUTPUT) or output
                image = x.grab(output.x, output.y, output.width, output.height)
                output_black = image.is_uniform((0, 0, 0))
            if not (operator_drawn and output_black):
                time.sleep(0.005)
        elapsed_ms = (time.monotonic() - start) * 1000
        time.sleep(2.0)
        return elapsed_ms, pss_kib(program.pid)
    finally:
        program.stop()
        # Let the windows go before the next run looks for new ones.
        deadline = time.monotonic() + 15
        while (x.find_windows(OPERATOR) or x.find_windows(OUTPUT)) and time.monotonic() < deadline:
            time.sleep(0.05)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--binary", default=None)
    parser.add_argument("--monitors", type=int, choices=(1, 2), default=2)
    parser.add_argument("--reference", nargs="?", const="", default=None, metavar="PATH",
                        help="also measure the bare web-view program (default: the built one)")
    options = parser.parse_args()
    programs = {"lumacast": options.binary or program_path()}
    if options.reference is not None:
        programs["bare web view"] = options.reference or program_path("bench/lumacast-bare-webview")

    times = {name: [] for name in programs}
    memory = {name: [] for name in programs}
    with XServer(options.monitors) as x:
        for binary in programs.values():
            one_run(x, binary)  # a warm-up run fills the page cache; it is not counted
        for i in range(options.runs):
            for name, binary in programs.items():
                elapsed, pss = one_run(x, binary)
                times[name].append(elapsed)
                memory[name].append(pss / 1024)
                print(f"run {i + 1:2} {name:>13}: {elapsed:7.0f} ms  {pss / 1024:6.0f} MiB PSS", flush=True)

    for name in programs:
        print(f"{name}: exec -> both pages drawn: median {statistics.median(times[name]):.0f} ms, "
              f"worst {max(times[name]):.0f} ms (n = {options.runs}, {options.monitors} monitor(s)); "
              f"PSS with its WebKit processes: median {statistics.median(memory[name]):.0f} MiB, "
              f"worst {max(memory[name]):.0f} MiB")
    if len(programs) == 2:
        ours, floor = programs
        print(f"ratio to the bare web view: start-up "
              f"{statistics.median(times[ours]) / statistics.median(times[floor]):.2f}, PSS "
              f"{statistics.median(memory[ours]) / statistics.median(memory[floor]):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
