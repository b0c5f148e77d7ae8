#!/usr/bin/env python3
"""Page-call benchmark: how long a page waits for the host through the bridge.

Usage: bench/page_calls.py [--runs N] [--calls M] [--one-cpu CPU]

Starts lumacast-automation through WebKitWebDriver on a virtual two-monitor X server with
openbox, and in the operator window's page times, N times (default 10): M sequential
`event.emit` calls (default 1,000; the router, the permission check and the event bus, with
no listener), M sequential `path_exists` calls of one file (the router and a host command,
answered on the main thread), M sequential `fs.stat` calls of the same file (the permission
check, the path's scope and the service's work on a worker thread), and M `event.emit` calls
made at once and awaited together. Each call goes as the bridge sends it: JSON text out, and
the JSON text of the answer parsed. Times are taken in the page with performance.now().
Prints the median and the worst per call, and for the parallel batch the whole batch's time.

With --one-cpu CPU the program and its WebKit processes all run on that one CPU. Beside a run
without it, this shows how much of a call goes on waking threads that sleep on other CPUs.
"""

import argparse
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import WebDriver, XServer  # noqa: E402

TIMED = (
    "const [kind, calls, file, done] = arguments;"
    "const channel = window.webkit.messageHandlers.lumacast;"
    "const post = async (cmd, args) => JSON.parse(await channel.postMessage(JSON.stringify({cmd, args})));"
    "(async () => {"
    "  const start = performance.now();"
    "  if (kind === 'parallel') {"
    "    await Promise.all(Array.from({length: calls}, (_, i) =>"
    "      post('event.emit', {event: 'bench-nobody', payload: i})));"
    "  } else {"
    "    for (let i = 0; i < calls; i++) {"
    "      if (kind === 'emit') await post('event.emit', {event: 'bench-nobody', payload: i});"
    "      else await post(kind, {path: file});"
    "    }"
    "  }"
    "  done(performance.now() - start);"
    "})().catch(e => done(-1));"
)

SEQUENTIAL = ("emit", "path_exists", "fs.stat")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--calls", type=int, default=1000)
    parser.add_argument("--one-cpu", type=int, default=None, metavar="CPU")
    options = parser.parse_args()

    if options.one_cpu is not None:
        # Everything started from here on inherits it: the X server, the driver, the program
        # and the processes WebKit starts for it.
        os.sched_setaffinity(0, {options.one_cpu})

    with tempfile.NamedTemporaryFile(prefix="lumacast-bench-", suffix=".png") as file:
        xserver = XServer(monitors=2)
        xserver.start()
        driver = WebDriver(xserver)
        try:
            driver.start()
            session = driver.new_session()
            session.switch_to_title("Lumacast")
            results = {kind: [] for kind in (*SEQUENTIAL, "parallel")}
            for _ in range(options.runs):
                for kind in results:
                    elapsed = session.execute_async(TIMED, kind, options.calls, file.name, timeout=300)
                    if elapsed < 0:
                        print(f"{kind}: a call failed", file=sys.stderr)
                        return 1
                    results[kind].append(elapsed)
            where = f"all on CPU {options.one_cpu}" if options.one_cpu is not None else f"{len(os.sched_getaffinity(0))} CPUs"
            for kind in SEQUENTIAL:
                per_call = [t / options.calls for t in results[kind]]
                print(f"sequential {kind}: median {statistics.median(per_call):.3f} ms/call, "
                      f"worst {max(per_call):.3f} ms/call (n={options.runs} x {options.calls}, {where})")
            batch = results["parallel"]
            print(f"{options.calls} parallel event.emit: median {statistics.median(batch):.1f} ms, "
                  f"worst {max(batch):.1f} ms (n={options.runs}, {where})")
            session.close()
        finally:
            driver.stop()
            xserver.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
