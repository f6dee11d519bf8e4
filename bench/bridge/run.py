#!/usr/bin/python3
"""The bridge benchmark: the round trip of a cheap command through the whole
shell (shell API object, the web extension's native entry and origin stamp,
JSON parse, permission check, router, answer) beside the engine's bare
script-message round trip, and the throughput of a 1 MiB string argument
through both. Round trips are timed two ways: in batches of ten calls (the
mean, median and 99th percentile of the batch means), and one call at a
time (median, 99th and 99.9th percentile of single calls). The page is
served cross-origin isolated, which gives it the engine's finer clock; the
page measures what its clock resolves and reports it beside the figures.

    bench/bridge/run.py --shell BUILD/src/shell/kivro_videoedit \
                        --floor BUILD/bench/bridge/webkit_transport_floor [--calls N] [--cpus 0-3] [--hog N]

--cpus confines both programs to those cores; --hog keeps N cores of them
busy with a CPU hog while each program runs. Prints figures; sets no pass
mark. The cost of one permission decision comes from
BUILD/bench/permission/permission_bench.
"""
import argparse
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from harness import session, world  # noqa: E402
from harness.app import App  # noqa: E402

PANEL = "https://panel.kivro.io/app/videoedit"

PAGE = """<!doctype html><script src='/__harness.js'></script><script>
var CALLS = %(calls)d, BIG = 1 << 20, BIG_ROUNDS = %(big)d;
var floor = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.floor;
var call = floor
  ? function (args) { return floor.postMessage('{"cmd":"app.version","args":' + JSON.stringify(args) + '}'); }
  : function (args) { return window.__WEBSHELL__.core.invoke('app.version', args); };
function percentile(sorted, p) { return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]; }
function byValue(a, b) { return a - b; }
// The smallest step the page's clock takes.
function clockStep() {
  var step = Infinity;
  for (var i = 0; i < 200; i++) {
    var a = performance.now(), b;
    do { b = performance.now(); } while (b === a);
    step = Math.min(step, b - a);
  }
  return step;
}
async function run() {
  for (var i = 0; i < 200; i++) await call({});            // warm up
  // Batches of BATCH calls in a row, each sample the batch's mean.
  var BATCH = 10, times = [];
  for (var i = 0; i < CALLS / BATCH; i++) {
    var t = performance.now();
    for (var k = 0; k < BATCH; k++) await call({});
    times.push((performance.now() - t) / BATCH);
  }
  var mean = times.reduce(function (a, b) { return a + b; }, 0) / times.length;
  times.sort(byValue);
  // The same number of calls again, each timed on its own.
  var single = [];
  for (var i = 0; i < CALLS; i++) {
    var t = performance.now();
    await call({});
    single.push(performance.now() - t);
  }
  var singleMean = single.reduce(function (a, b) { return a + b; }, 0) / single.length;
  single.sort(byValue);
  var big = {data: 'Q'.repeat(BIG)};
  await call(big);
  var t0 = performance.now();
  for (var i = 0; i < BIG_ROUNDS; i++) await call(big);
  var seconds = (performance.now() - t0) / 1000;
  report('bench', {mean: mean, median: percentile(times, 0.5), p99: percentile(times, 0.99),
                   singleMean: singleMean, single50: percentile(single, 0.5), single99: percentile(single, 0.99),
                   single999: percentile(single, 0.999), singleMax: single[single.length - 1],
                   clockStep: clockStep(), isolated: self.crossOriginIsolated === true,
                   mibPerSecond: BIG_ROUNDS / seconds});
}
// Timed once the page has loaded and its window has drawn twice, and a
// moment more: the first paints of a window (a maximized one paints more)
// are start-up, not the cost of a call, and would fall on the first calls.
addEventListener('load', function () {
  requestAnimationFrame(function () { requestAnimationFrame(function () { setTimeout(run, 500); }); });
});
</script>"""

# Cross-origin isolation gives the page the engine's finer clock.
ISOLATED = {"Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp"}


class Hog:
    """Busy loops, one on each of `cpus`, for as long as the block runs."""

    def __init__(self, cpus):
        self.cpus, self.children = sorted(cpus), []

    def __enter__(self):
        for cpu in self.cpus:
            child = subprocess.Popen(["taskset", "-c", str(cpu), "/usr/bin/python3", "-c", "while True: pass"])
            self.children.append(child)
        return self

    def __exit__(self, *failure):
        for child in self.children:
            child.kill()
            child.wait()


def confined(cpus, start):
    """Runs `start` with this thread confined to `cpus`, so that the program
    it starts (and all that program starts) inherits them."""
    if not cpus:
        return start()
    before = os.sched_getaffinity(0)
    os.sched_setaffinity(0, cpus)
    try:
        return start()
    finally:
        os.sched_setaffinity(0, before)


def measure(binary, screen, test_server, here, calls, big, cpus=None, hog=0):
    """One program's figures; with `cpus` it runs on those cores only, and
    `hog` of them are kept busy meanwhile."""
    test_server.reset()
    test_server.add_page(PANEL, PAGE % {"calls": calls, "big": big}, headers=ISOLATED)
    argv = [PANEL] if "floor" in os.path.basename(binary) else []
    busy = sorted(cpus or os.sched_getaffinity(0))[:hog]
    with Hog(busy):
        program = confined(cpus, lambda: App(screen, here.dir, binary, argv).start())
        try:
            return test_server.wait_for_report("bench", timeout=600)["data"]
        finally:
            program.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--shell", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--calls", type=int, default=10000)
    parser.add_argument("--big", type=int, default=64, help="1 MiB calls for the throughput")
    parser.add_argument("--cpus", help="both programs on these cores only, e.g. 0-3")
    parser.add_argument("--hog", type=int, default=0, help="cores kept busy while each program runs")
    options = parser.parse_args()
    cpus = None
    if options.cpus:
        cpus = set()
        for part in options.cpus.split(","):
            low, _, high = part.partition("-")
            cpus.update(range(int(low), int(high or low) + 1))
    if not world.inside():
        return world.enter([os.path.abspath(__file__)] + sys.argv[1:])
    current = session.Session()
    here, test_server, screen = current.world, current.server, current.display
    try:
        rows = []
        for name, binary in (("shell", options.shell), ("floor", options.floor)):
            rows.append((name, measure(os.path.abspath(binary), screen, test_server, here, options.calls, options.big,
                                       cpus, options.hog)))
        print("%-6s %10s %10s %10s %10s %10s %10s %12s" % ("", "batch mean", "batch p99", "single p50", "single p99",
                                                           "p99.9", "clock step", "1 MiB MiB/s"))
        for name, r in rows:
            print("%-6s %10.4f %10.4f %10.4f %10.4f %10.4f %10.4f %12.1f" % (
                name, r["mean"], r["p99"], r["single50"], r["single99"], r["single999"], r["clockStep"],
                r["mibPerSecond"]))
        shell, floor = rows[0][1], rows[1][1]
        print("shell/floor: batch mean %.2fx, batch p99 %.2fx, single p99 %.2fx, 1 MiB throughput %.2fx"
              % (shell["mean"] / floor["mean"], shell["p99"] / floor["p99"], shell["single99"] / floor["single99"],
                 shell["mibPerSecond"] / floor["mibPerSecond"]))
        print(json.dumps({name: r for name, r in rows}))
    finally:
        current.close()


if __name__ == "__main__":
    sys.exit(main())
