#!/usr/bin/env python3
"""Restart benchmark: `make build` and `make run` on a tree that is already built.

Usage: bench/restart.py [--runs N]

Run from a finished build (`make build`). Times, N times each (default 5):
- `make build` on the unchanged tree, beside `cmake --build` alone, and counts the lines that
  show work done (a page build, a compile, a link, the page embedding); the figure is 0.
- `make run` from the command to the exec of build/lumacast (found in /proc among make's
  descendants), beside `tests/e2e/virtual_display.py --run build/lumacast` started directly;
  both start the virtual X server, which the program then runs in. DISPLAY is unset for
  both, and the program's data and cache folders are temporary ones.
Prints the median and the worst of each, and the ratios of the medians.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import descendants  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
PROGRAM = os.path.join(SOURCE, "build", "lumacast")
WORK_LINES = ("npm run build", "Configuring", "Building ", "Linking ", "Embedded the built pages")


def timed_build(argv: list[str]) -> tuple[float, int]:
    start = time.monotonic()
    done = subprocess.run(argv, cwd=SOURCE, capture_output=True, text=True, check=True)
    elapsed = time.monotonic() - start
    work = sum(1 for line in done.stdout.splitlines() if any(marker in line for marker in WORK_LINES))
    return elapsed, work


def program_started(root: int) -> bool:
    for pid in descendants(root):
        try:
            if os.readlink(f"/proc/{pid}/exe") == PROGRAM:
                return True
        except OSError:
            pass
    return False


def time_to_exec(argv: list[str], env: dict, timeout: float = 120) -> float:
    start = time.monotonic()
    process = subprocess.Popen(argv, cwd=SOURCE, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        while not program_started(process.pid):
            if process.poll() is not None:
                raise RuntimeError(f"{argv} ended with {process.returncode} before the program started")
            if time.monotonic() - start > timeout:
                raise RuntimeError(f"{argv}: no program after {timeout} s")
            time.sleep(0.01)
        return time.monotonic() - start
    finally:
        # The launcher stops the X server and the program when it is asked to end.
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def summary(name: str, values: list[float]) -> str:
    return f"{name}: median {statistics.median(values) * 1000:.0f} ms, worst {max(values) * 1000:.0f} ms"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    make_build, cmake_build, work = [], [], []
    for _ in range(args.runs):
        elapsed, lines = timed_build(["make", "build"])
        make_build.append(elapsed)
        work.append(lines)
        cmake_build.append(timed_build(["cmake", "--build", "build", "-j", str(os.cpu_count())])[0])

    data = tempfile.mkdtemp(prefix="lumacast-restart-")
    env = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
    env.update({"XDG_DATA_HOME": os.path.join(data, "share"), "XDG_CACHE_HOME": os.path.join(data, "cache"),
                "XDG_STATE_HOME": os.path.join(data, "state")})
    make_run, direct = [], []
    try:
        for _ in range(args.runs):
            make_run.append(time_to_exec(["make", "run"], env))
            direct.append(time_to_exec([sys.executable, "tests/e2e/virtual_display.py", "--run", PROGRAM], env))
    finally:
        shutil.rmtree(data, ignore_errors=True)

    print(summary("make build, unchanged tree", make_build) + f"; lines showing work: {max(work)}")
    print(summary("cmake --build -j N alone (reference)", cmake_build))
    print(summary("make run -> exec of build/lumacast", make_run))
    print(summary("virtual_display.py --run -> exec (reference)", direct))
    print(f"ratios of medians: make build / cmake --build "
          f"{statistics.median(make_build) / statistics.median(cmake_build):.2f}, make run / virtual_display.py "
          f"{statistics.median(make_run) / statistics.median(direct):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
