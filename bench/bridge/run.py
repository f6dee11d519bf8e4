#!/usr/bin/python3
"""The bridge benchmark: the round trip of a cheap command through the whole
shell (shell API object, the web extension's native entry and origin stamp,
JSON parse, permission check, router, answer) beside the engine's bare
script-message round trip, and the throughput of a 1 MiB string argument
through both. The page's clock is coarse, so round trips are timed in
batches of ten calls: the mean, median and 99th percentile are those of the
batch means.

    bench/bridge/run.py --shell BUILD/src/shell/kivro_videoedit \
                        --floor BUILD/bench/bridge/webkit_transport_floor [--calls N]

Prints figures; sets no pass mark. The cost of one permission decision comes
from BUILD/bench/permission/permission_bench.
"""
import argparse
import json
import os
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
async function run() {
  for (var i = 0; i < 200; i++) await call({});            // warm up
  // The page's clock is coarse (about 1 ms here), so each sample is the mean
  // of a batch of BATCH calls in a row.
  var BATCH = 10, times = [];
  for (var i = 0; i < CALLS / BATCH; i++) {
    var t = performance.now();
    for (var k = 0; k < BATCH; k++) await call({});
    times.push((performance.now() - t) / BATCH);
  }
  var mean = times.reduce(function (a, b) { return a + b; }, 0) / times.length;
  times.sort(function (a, b) { return a - b; });
  var big = {data: 'Q'.repeat(BIG)};
  await call(big);
  var t0 = performance.now();
  for (var i = 0; i < BIG_ROUNDS; i++) await call(big);
  var seconds = (performance.now() - t0) / 1000;
  report('bench', {mean: mean, median: percentile(times, 0.5), p99: percentile(times, 0.99),
                   mibPerSecond: BIG_ROUNDS / seconds});
}
run();
</script>"""


def measure(binary, screen, test_server, here, calls, big):
    test_server.reset()
    test_server.add_page(PANEL, PAGE % {"calls": calls, "big": big})
    argv = [PANEL] if "floor" in os.path.basename(binary) else []
    program = App(screen, here.dir, binary, argv).start()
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
    options = parser.parse_args()
    if not world.inside():
        return world.enter([os.path.abspath(__file__)] + sys.argv[1:])
    current = session.Session()
    here, test_server, screen = current.world, current.server, current.display
    try:
        rows = []
        for name, binary in (("shell", options.shell), ("floor", options.floor)):
            rows.append((name, measure(os.path.abspath(binary), screen, test_server, here, options.calls, options.big)))
        print("%-6s %12s %12s %16s" % ("", "median ms", "p99 ms", "1 MiB: MiB/s"))
        for name, r in rows:
            print("%-6s %12.4f %12.4f %16.1f" % (name, r["median"], r["p99"], r["mibPerSecond"]))
        shell, floor = rows[0][1], rows[1][1]
        print("shell/floor: median %.2fx, p99 %.2fx, 1 MiB throughput %.2fx"
              % (shell["median"] / floor["median"], shell["p99"] / floor["p99"],
                 shell["mibPerSecond"] / floor["mibPerSecond"]))
        print(json.dumps({name: r for name, r in rows}))
    finally:
        current.close()


if __name__ == "__main__":
    sys.exit(main())
