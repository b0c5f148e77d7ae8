#!/usr/bin/env python3
"""Key press to pixel: from a key press in the operator window to the new picture on the
output window, with the stored transition time 0 and 400 ms, and where the time goes.

    python3 bench/key_to_pixel.py [--presses N] [--images N] [--size WxH]
    (needs build/lumacast-automation and build/bench/lumacast-key-to-pixel)

The program (the automation build, so that probes can be put into both pages) runs under the
end-to-end harness: Xorg's dummy driver with two monitors and openbox, the output fullscreen
on DUMMY1. Its stored record points at a folder of pictures (two 1280 x 720 PNGs by default),
so each → projects the next one. The key goes in through XTEST and the pixel at the output's
centre is polled with XGetImage by a small C++ program, which waits for the picture to come to
rest before the next press. The same presses first go to two references, a bare two-window
WebKitGTK program in which a key posted to the host recolours the second view (the floor of
the path through two web views), and the same program swapping the source of one fullscreen
image (object-fit cover) in the second view between the same pictures (the floor of a cut),
each with the ratio of the cut's whole-picture time to it. Per transition time it prints the
median and the worst of N presses (default 50) to the first changed pixel and to the whole new
picture; of the presses from one picture to another (the output starts black, so the first
press fades in from black), how many passed through a black pixel and how many through a pixel
darker than both pictures (by the sum of its channels); and the median of each stage of one
press, in milliseconds after the key went in:

    keydown     the console's keydown event
    emit        the console posts its "projection-update" to the host
    answered    the host's answer to that post is back in the console (the host answers after
                it has handed the event to every window, so its receipt lies before this)
    delivered   the output page is handed the event
    mounted     the new layer's element is in the output page
    fetched     the picture's bytes have arrived (only for a picture not yet in the page's cache)
    loaded      the image element's load event
    decoded     the page's decode() of the picture has finished (only where the page asks for it)
    raised      the new layer's opacity is set to 1
    painted     the end of the first frame drawn after the raise
    changed     the first changed pixel on the screen
    black       the first black pixel on the way (only for a press that passed through one)
    whole       the pixel at the value where it came to rest
    removed     the layer below the new one has left the page
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from harness import (WebDriver, XServer, kill_group, open_fullscreen_output, program_path, spawn,  # noqa: E402
                     wait_until, write_settings)
from media import ffmpeg  # noqa: E402

STAGES = ("keydown", "emit", "answered", "delivered", "mounted", "fetched", "loaded", "decoded", "raised",
          "painted", "changed", "black", "whole", "removed")

# Console: the key and the projection it sends. Every time is on the wall clock, which all
# processes share (each page's own time origin may lie a few milliseconds off it).
CONSOLE_PROBE = """
const base = Date.now() - performance.now();
const now = () => base + performance.now();
const probe = window.__keyProbe = {keys: [], emits: []};
document.addEventListener('keydown', () => probe.keys.push(now()), true);
const channel = window.webkit.messageHandlers.lumacast;
const post = channel.postMessage.bind(channel);
channel.postMessage = (message) => {
  // The bridge posts each call as JSON text.
  let call = message;
  try { if (typeof message === 'string') call = JSON.parse(message); } catch { call = null; }
  if (call?.cmd !== 'event.emit' || call.args?.event !== 'projection-update') return post(message);
  const record = {emit: now()};
  probe.emits.push(record);
  return post(message).then((value) => { record.answered = now(); return value; });
};
"""

# Output: each projection from its delivery to the end of the first frame after its layer rose.
OUTPUT_PROBE = """
const base = Date.now() - performance.now();
const now = () => base + performance.now();
const probe = window.__keyProbe = {projections: [], fetched: {}, loaded: {}, decoded: {}};
const globals = window.__LUMACAST__;
const deliver = globals.deliver;
globals.deliver = (event, payload) => {
  if (event === 'projection-update') probe.projections.push({delivered: now()});
  return deliver(event, payload);
};
const layers = new Map();
new MutationObserver((mutations) => {
  const at = now();
  for (const m of mutations) {
    for (const node of m.removedNodes) {
      const record = probe.projections[probe.projections.length - 1];
      if (node.dataset?.layerId !== undefined && record && !record.removed) record.removed = at;
    }
    for (const node of m.addedNodes) {
      if (node.dataset?.layerId === undefined) continue;
      const record = probe.projections[probe.projections.length - 1];
      if (!record || record.mounted) continue;
      record.mounted = at;
      record.src = node.querySelector('img, video')?.src;
      layers.set(node, record);
    }
    const record = layers.get(m.target);
    if (m.type === 'attributes' && record && !record.raised && m.target.style.opacity === '1') {
      record.raised = at;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => { record.painted = now(); };
        channel.port2.postMessage(0);
      });
    }
  }
}).observe(document.getElementById('root'), {childList: true, subtree: true, attributes: true,
                                               attributeFilter: ['style']});
new PerformanceObserver((list) => {
  for (const e of list.getEntries()) (probe.fetched[e.name] ??= []).push(base + e.responseEnd);
}).observe({type: 'resource'});
document.addEventListener('load', (e) => {
  if (e.target.tagName === 'IMG') (probe.loaded[e.target.src] ??= []).push(now());
}, true);
const decode = HTMLImageElement.prototype.decode;
HTMLImageElement.prototype.decode = function () {
  const src = this.src;
  const done = () => (probe.decoded[src] ??= []).push(now());
  const answer = decode.call(this);
  answer.then(done, done);
  return answer;
};
"""


def make_pictures(folder, count, size):
    # Neighbours differ in tint, so the centre pixel changes on every step.
    for i in range(count):
        colour = ("red", "blue", "green", "yellow")[i % 4 if count > 2 else i]
        ffmpeg("-f", "lavfi", "-i", f"testsrc2=s={size},drawbox=c={colour}@0.6:t=fill", "-frames:v", "1",
               os.path.join(folder, f"{i:04d}-{colour}.png"))


def first_after(times, start):
    later = [t for t in times or [] if t >= start - 1]
    return min(later) if later else None


def stages(press, console, output, index):
    """The stages of one press, in milliseconds after the key went in; None where not seen."""
    sent = press["sent"]
    row = dict.fromkeys(STAGES)
    keys = console["keys"]
    emits = console["emits"]
    if index < len(keys):
        row["keydown"] = keys[index] - sent
    if index < len(emits):
        row["emit"] = emits[index]["emit"] - sent
        row["answered"] = emits[index].get("answered", sent) - sent
    if index < len(output["projections"]):
        p = output["projections"][index]
        row["delivered"] = p["delivered"] - sent
        for name in ("mounted", "raised", "painted", "removed"):
            if p.get(name):
                row[name] = p[name] - sent
        if p.get("mounted") and p.get("src"):
            for name in ("fetched", "loaded", "decoded"):
                at = first_after(output[name].get(p["src"]), p["mounted"])
                if at is not None:
                    row[name] = at - sent
    row["changed"] = press["first"]
    if press["black"] >= 0:
        row["black"] = press["black"]
    row["whole"] = press["whole"]
    return row


def run(x, media, transition_ms, presses):
    driver = WebDriver(x)
    try:
        write_settings(driver.env, [media], transitionMs=transition_ms)
        driver.start()
        session = driver.new_session()
        operator = x.wait_window("Lumacast")
        centre = open_fullscreen_output(x, session)
        session.execute(OUTPUT_PROBE)
        session.switch_to_title("Lumacast")
        wait_until(lambda: session.execute("return document.querySelectorAll('img').length > 0"), 30,
                   what="the folder's tiles")
        session.execute(CONSOLE_PROBE)
        x.activate(operator)
        lines = poll(x, centre, presses, transition_ms + 300)
        pressed = []
        for line in lines[:-1]:
            _, _, sent, first, whole, black, dip = line.split()
            pressed.append({"sent": float(sent), "first": float(first), "whole": float(whole), "black": float(black),
                            "dip": int(dip)})
        console = session.execute("return window.__keyProbe")
        session.switch_to_title("Lumacast Output")
        probed = session.execute("return window.__keyProbe")
        session.close()
        rows = [stages(p, console, probed, i) for i, p in enumerate(pressed)]
        return lines[-1], rows, [p["dip"] for p in pressed]
    finally:
        driver.stop()


def poll(x, centre, presses, settle_ms):
    answer = subprocess.run([program_path("bench/lumacast-key-to-pixel"), str(centre[0]), str(centre[1]),
                             str(presses), str(settle_ms), "Right"], env=x.env(), capture_output=True, text=True,
                            timeout=1200)
    if answer.returncode != 0:
        raise SystemExit(answer.stderr)
    return answer.stdout.strip().splitlines()


def run_reference(x, presses, pictures=()):
    """The same presses on a bare two-window program: a key posted to the host recolours the other
    view, or, given pictures, swaps the source of its one fullscreen image to the next of them."""
    process = spawn([program_path("bench/lumacast-key-to-pixel-reference"), "1920", "0", *pictures], env=x.env())
    try:
        console = x.wait_window("Reference Console")
        output = x.wait_window("Reference Output")
        wait_until(lambda: x.geometry(output).position == (1920, 0) and x.geometry(output).width == 1280, 30,
                   what="the reference output on DUMMY1")
        g = x.geometry(output)
        x.activate(console)
        time.sleep(1.0)  # both pages loaded
        return poll(x, (g.x + g.width // 2, g.y + g.height // 2), presses, 300)[-1]
    finally:
        kill_group(process)


def whole_picture(summary, which):
    """The median or the worst time to the whole new picture from a summary line."""
    match = re.search(r"whole median ([\d.]+) ms, worst ([\d.]+) ms", summary)
    return float(match.group(1 if which == "median" else 2))


def ratio(summary, reference, which):
    return f"{whole_picture(summary, which) / whole_picture(reference, which):.2f}"


def breakdown(rows):
    parts = []
    for name in STAGES:
        values = [r[name] for r in rows if r[name] is not None]
        parts.append(f"{name} {statistics.median(values):.1f}" + (f" ({len(values)})" if len(values) != len(rows) else "")
                     if values else f"{name} -")
    return "; ".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--presses", type=int, default=50)
    parser.add_argument("--images", type=int, default=2)
    parser.add_argument("--size", default="1280x720")
    parser.add_argument("--transitions", default="0,400", help="stored transition times to run, comma-separated")
    args = parser.parse_args()
    media = tempfile.mkdtemp(prefix="lumacast-keys-")
    x = XServer(2).start()
    try:
        make_pictures(media, args.images, args.size)
        pictures = sorted(os.path.join(media, name) for name in os.listdir(media))
        print(f"reference, a bare two-window program recolouring its second view: {run_reference(x, args.presses)}",
              flush=True)
        swap = run_reference(x, args.presses, pictures)
        print(f"reference, the same swapping the source of its fullscreen image: {swap}", flush=True)
        for transition_ms in (int(t) for t in args.transitions.split(",")):
            summary, rows, dips = run(x, media, transition_ms, args.presses)
            print(f"transitionMs {transition_ms}: {summary}", flush=True)
            if transition_ms == 0:
                print(f"  whole picture against the picture swap: median {ratio(summary, swap, 'median')}, "
                      f"worst {ratio(summary, swap, 'worst')}", flush=True)
            print(f"  stage medians, ms after the key (n where fewer): {breakdown(rows)}", flush=True)
            if os.environ.get("KEY_TO_PIXEL_TRACE"):
                for i, (r, dip) in enumerate(zip(rows, dips)):
                    print(f"  press {i + 1}: " + ", ".join(f"{k} {v:.1f}" for k, v in r.items() if v is not None)
                          + (f"; darkest {dip} below the darker picture" if dip > 0 else ""))
        print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores")
    finally:
        x.stop()
        shutil.rmtree(media, ignore_errors=True)


if __name__ == "__main__":
    main()
