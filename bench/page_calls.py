#!/usr/bin/env python3
"""Page-call benchmark: how long a page waits for the host through the bridge.

Usage: bench/page_calls.py [--runs N] [--calls M]

Starts lumacast-automation through WebKitWebDriver on a virtual two-monitor X server with
openbox, and in the operator window's page times, N times (default 10): M sequential
`event.emit` calls (default 1,000; the router, the permission check and the event bus, with
no listener), M sequential `path_exists` calls (the router and a host command), and M
`event.emit` calls made at once and awaited together. Times are taken in the page with
performance.now(). Prints the median and the worst per call, and for the parallel batch the
whole batch's time.
"""

import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import WebDriver, XServer  # noqa: E402

TIMED = (
    "const [kind, calls, done] = arguments;"
    "const post = (cmd, args) => window.webkit.messageHandlers.lumacast.postMessage({cmd, args});"
    "(async () => {"
    "  const start = performance.now();"
    "  if (kind === 'parallel') {"
    "    await Promise.all(Array.from({length: calls}, (_, i) =>"
    "      post('event.emit', {event: 'bench-nobody', payload: i})));"
    "  } else {"
    "    for (let i = 0; i < calls; i++) {"
    "      if (kind === 'emit') await post('event.emit', {event: 'bench-nobody', payload: i});"
    "      else await post('path_exists', {path: '/'});"
    "    }"
    "  }"
    "  done(performance.now() - start);"
    "})().catch(e => done(-1));"
)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--calls", type=int, default=1000)
    options = parser.parse_args()

    xserver = XServer(monitors=2)
    xserver.start()
    driver = WebDriver(xserver)
    try:
        driver.start()
        session = driver.new_session()
        session.switch_to_title("Lumacast")
        results = {"emit": [], "path_exists": [], "parallel": []}
        for _ in range(options.runs):
            for kind in results:
                elapsed = session.execute_async(TIMED, kind, options.calls, timeout=300)
                if elapsed < 0:
                    print(f"{kind}: a call failed", file=sys.stderr)
                    return 1
                results[kind].append(elapsed)
        for kind in ("emit", "path_exists"):
            per_call = [t / options.calls for t in results[kind]]
            print(f"sequential {kind}: median {statistics.median(per_call):.3f} ms/call, "
                  f"worst {max(per_call):.3f} ms/call (n={options.runs} x {options.calls})")
        batch = results["parallel"]
        print(f"{options.calls} parallel event.emit: median {statistics.median(batch):.1f} ms, "
              f"worst {max(batch):.1f} ms (n={options.runs})")
        session.close()
    finally:
        driver.stop()
        xserver.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
