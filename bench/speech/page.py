#!/usr/bin/python3
"""The speech benchmark as the page sees it: the time of one tts_speak call
through the whole shell (shell API object, command bridge, permission check,
"which spd-say", "spd-say -C", starting the speaking run) with
speech-dispatcher already running, beside the bare cost of the same three
program runs made directly by this script.

    bench/speech/page.py --shell BUILD/src/shell/kivro_videoedit [--calls N] [--batch M]

Runs inside a private world (as the end-to-end tests do) with a private
sound server and a speech server that stays up. Prints figures; sets no
pass mark. WebKit may coarsen performance.now(), so the mean over --batch
calls timed together is printed as well.
"""
import argparse
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from harness import session, world  # noqa: E402
from harness.app import App  # noqa: E402
import speech_world  # noqa: E402

PANEL = "https://panel.kivro.io/app/videoedit"

PAGE = """<!doctype html><script src='/__harness.js'></script><script>
var CALLS = %(calls)d, BATCH = %(batch)d;
function speak(i) { return window.__WEBSHELL__.core.invoke('tts_speak', {text: 'x' + (i %% 10), lang: 'en', rate: 1}); }
function percentile(sorted, p) { return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))]; }
async function run() {
  for (var i = 0; i < 20; i++) await speak(i);            // warm up
  var times = [];
  for (var i = 0; i < CALLS; i++) {
    var t = performance.now(); await speak(i); times.push(performance.now() - t);
  }
  times.sort(function (a, b) { return a - b; });
  var t0 = performance.now();
  for (var i = 0; i < BATCH; i++) await speak(i);
  var mean = (performance.now() - t0) / BATCH;
  await window.__WEBSHELL__.core.invoke('tts_stop', {});
  report('bench', {median: percentile(times, 0.5), p99: percentile(times, 0.99), mean: mean,
                   fastest: Math.min.apply(null, times.filter(function (x) { return x > 0; }))});
}
run().catch(function (e) { report('bench', {error: String(e)}); });
</script>"""


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * p))]


def bare_runs(env, calls):
    """The three runs of one tts_speak, made from here: two waited for, the
    speaking run only started. Milliseconds per run kind and for the sum."""
    kinds = {"which spd-say": [], "spd-say -C": [], "start speaking run": [], "all three": []}
    null = subprocess.DEVNULL
    started = []
    for i in range(calls):
        t0 = time.perf_counter()
        subprocess.run(["which", "spd-say"], env=env, stdout=null, stderr=null)
        t1 = time.perf_counter()
        subprocess.run(["spd-say", "-C"], env=env)
        t2 = time.perf_counter()
        started.append(subprocess.Popen(["spd-say", "-r", "0", "-l", "en", "-w", "--", "x%d" % (i % 10)],
                                        env=env, stdout=null, stderr=null))
        t3 = time.perf_counter()
        for name, value in zip(kinds, (t1 - t0, t2 - t1, t3 - t2, t3 - t0)):
            kinds[name].append(value * 1000)
        for child in [c for c in started if c.poll() is not None]:
            started.remove(child)
    subprocess.run(["spd-say", "-C"], env=env)
    for child in started:
        try:
            child.wait(timeout=30)
        except subprocess.TimeoutExpired:  # a client the cancel did not reach
            child.kill()
            child.wait()
    return {name: (percentile(v, 0.5), percentile(v, 0.99), sum(v) / len(v)) for name, v in kinds.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--shell", required=True)
    parser.add_argument("--calls", type=int, default=300)
    parser.add_argument("--batch", type=int, default=300, help="calls timed together for the mean")
    options = parser.parse_args()
    if not world.inside():
        return world.enter([os.path.abspath(__file__)] + sys.argv[1:])
    current = session.Session()
    here, test_server, screen = current.world, current.server, current.display
    sound = speech_world.SoundServices(here.dir)
    try:
        env = dict(sound.env)
        # A speech server that stays up for the whole run, as on a desktop
        # where something is already speaking.
        speechd = subprocess.Popen(["speech-dispatcher", "-s", "-t", "0"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        socket_path = os.path.join(env["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        while not os.path.exists(socket_path):
            if time.monotonic() > deadline:
                raise RuntimeError("speech-dispatcher did not come up")
            time.sleep(0.1)

        test_server.add_page(PANEL, PAGE % {"calls": options.calls, "batch": options.batch})
        shell_env = {name: env[name] for name in ("HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME")}
        program = App(screen, here.dir, os.path.abspath(options.shell), env=shell_env).start()
        try:
            page = test_server.wait_for_report("bench", timeout=900)["data"]
        finally:
            program.kill()
        if "error" in page:
            raise RuntimeError(page["error"])
        bare = bare_runs(env, options.calls)
        speechd.terminate()
        speechd.wait(timeout=10)

        print("tts_speak from the page, %d calls (fastest %.2f ms)" % (options.calls, page["fastest"]))
        print("  median %.2f ms, p99 %.2f ms; mean over %d calls timed together %.2f ms"
              % (page["median"], page["p99"], options.batch, page["mean"]))
        print("the same runs made directly (%d rounds): %-20s %10s %10s %10s" % (options.calls, "", "median", "p99", "mean"))
        for name, (median, p99, mean) in bare.items():
            print("  %-42s %8.2f ms %7.2f ms %7.2f ms" % (name, median, p99, mean))
        print("page mean / direct mean of all three: %.2fx" % (page["mean"] / bare["all three"][2]))
        print(json.dumps({"page": page, "direct": bare}))
    finally:
        sound.close()
        current.close()


if __name__ == "__main__":
    sys.exit(main())
