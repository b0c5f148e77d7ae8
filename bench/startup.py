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

Where the time goes: every run preloads bench/startup_trace.cpp (built as
$LUMACAST_BUILD_DIR/bench/liblumacast-startup-trace.so), which notes when each start-up stage
is reached, and the benchmark prints the median time of each stage since exec, one column per
program: the process running, GTK open (after the context thread), the web context, the loop,
each web view created and loading, each WebKit process up, the page-scheme requests, the
pages' first calls and the settings store answering, each placement of the output window (the
main thread waits for the window manager meanwhile), and each page drawn.
"""

import argparse
import os
import statistics
import sys
import tempfile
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


TRACE_LIBRARY = "bench/liblumacast-startup-trace.so"

# Stage names in the order printed, with how each is found among the traced events.
STAGES = [
    "process running", "context built, GTK open", "web context asked for", "web context made", "loop running",
    "window 1 view loading", "window 2 view loading", "web process 1 up", "network process up",
    "web process 2 up", "first page request", "last page request served", "first page call",
    "settings store answered", "placement 1 start", "placement 1 end", "placement 2 start",
    "placement 2 end", "console first paint", "console drawn", "output black", "both drawn",
]


def read_trace(path: str, start_ns: int, main_pid: int) -> dict[str, float]:
    """The stages reached, in ms since exec, from the preloaded library's lines."""
    events = []
    try:
        with open(path) as f:
            for line in f:
                fields = line.rstrip("\n").split(" ", 3)
                if len(fields) >= 3:
                    events.append((int(fields[0]), int(fields[1]), fields[2], fields[3] if len(fields) > 3 else ""))
    except OSError:
        return {}
    events.sort()
    stages: dict[str, float] = {}

    def at(name: str, ns: int) -> None:
        stages.setdefault(name, (ns - start_ns) / 1e6)

    web_processes = 0
    placements = 0
    calls: dict[str, str] = {}
    for ns, pid, what, detail in events:
        main = pid == main_pid
        if what == "process-start" and main:
            at("process running", ns)
        elif what == "process-start" and detail.startswith("WebKitWebProcess"):
            web_processes += 1
            at(f"web process {web_processes} up", ns)
        elif what == "process-start" and detail.startswith("WebKitNetworkProcess"):
            at("network process up", ns)
        elif not main:
            continue
        elif what == "gtk-ready":
            at("context built, GTK open", ns)
        elif what == "web-context-begin":
            at("web context asked for", ns)
        elif what == "web-context":
            at("web context made", ns)
        elif what == "loop-run":
            at("loop running", ns)
        elif what == "view-load":
            at("window 1 view loading" if "window 1 view loading" not in stages else "window 2 view loading", ns)
        elif what == "page-request":
            at("first page request", ns)
        elif what == "page-served":
            stages["last page request served"] = (ns - start_ns) / 1e6
        elif what == "call":
            reply, _, name = detail.partition(" ")
            calls[reply] = name
            at("first page call", ns)
        elif what == "answer" and calls.pop(detail, None) == "store.load":
            at("settings store answered", ns)
        elif what == "placement-start":
            placements += 1
            at(f"placement {placements} start", ns)
        elif what == "placement-end":
            at(f"placement {placements} end", ns)
    return stages


def one_run(x: XServer, binary: str, timeout: float = 60) -> tuple[float, int, dict[str, float]]:
    trace = tempfile.NamedTemporaryFile(prefix="lumacast-startup-", suffix=".trace", delete=False)
    trace.close()
    os.unlink(trace.name)
    program = Program(x, binary, env={"LD_PRELOAD": program_path(TRACE_LIBRARY), "LUMACAST_STARTUP_TRACE": trace.name})
    stages: dict[str, float] = {}
    try:
        start_ns = time.monotonic_ns()
        start = start_ns / 1e9
        program.start()
        operator = output = None
        operator_drawn = output_black = False
        first_console_image = None
        last_raise = 0.0
        while not (operator_drawn and output_black):
            if time.monotonic() - start > timeout:
                raise RuntimeError(f"not drawn after {timeout} s; stderr: {program.stderr_text()[-2000:]}")
            if not program.running():
                raise RuntimeError(f"the program ended with {program.process.returncode}")
            operator = operator or mapped_window(x, OPERATOR)
            output = output or mapped_window(x, OUTPUT)
            if operator and not operator_drawn:
                image = x.grab(operator.x, operator.y, operator.width, operator.height)
                # Anything the page draws over the window's own background is its first paint.
                if first_console_image is None:
                    first_console_image = image
                elif "console first paint" not in stages and image.rgb != first_console_image.rgb:
                    stages["console first paint"] = (time.monotonic() - start) * 1000
                operator_drawn = console_drawn(image)
                if operator_drawn:
                    stages["console drawn"] = (time.monotonic() - start) * 1000
            if output and not output_black:
                # The start-up placement may move the window: read where it is now.
                output = mapped_window(x, OUTPUT) or output
                image = x.grab(output.x, output.y, output.width, output.height)
                output_black = image.is_uniform((0, 0, 0))
                if output_black:
                    stages["output black"] = (time.monotonic() - start) * 1000
                elif x.monitors == 1 and time.monotonic() - last_raise > 0.25:
                    # On one monitor the console may cover the framed output: bring the
                    # output to the front (it takes no focus) to see it.
                    for window in x.find_windows(OUTPUT):
                        x.raise_window(window)
                    last_raise = time.monotonic()
            if not (operator_drawn and output_black):
                time.sleep(0.005)
        elapsed_ms = (time.monotonic() - start) * 1000
        stages["both drawn"] = elapsed_ms
        time.sleep(2.0)
        pss = pss_kib(program.pid)
        stages.update(read_trace(trace.name, start_ns, program.pid))
        return elapsed_ms, pss, stages
    finally:
        program.stop()
        if os.path.exists(trace.name):
            os.unlink(trace.name)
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
    stages = {name: {} for name in programs}
    with XServer(options.monitors) as x:
        for binary in programs.values():
            one_run(x, binary)  # a warm-up run fills the page cache; it is not counted
        for i in range(options.runs):
            for name, binary in programs.items():
                elapsed, pss, reached = one_run(x, binary)
                for stage, ms in reached.items():
                    stages[name].setdefault(stage, []).append(ms)
                times[name].append(elapsed)
                memory[name].append(pss / 1024)
                print(f"run {i + 1:2} {name:>13}: {elapsed:7.0f} ms  {pss / 1024:6.0f} MiB PSS", flush=True)

    print("\nstage, ms since exec (median of the runs that reached it):")
    print(f"{'':28}" + "".join(f"{name:>15}" for name in programs))
    for stage in STAGES:
        cells = [f"{statistics.median(stages[name][stage]):15.0f}" if stages[name].get(stage) else f"{'-':>15}"
                 for name in programs]
        print(f"{stage:28}" + "".join(cells))
    print()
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
