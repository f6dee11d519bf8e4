#!/usr/bin/python3
"""Start-up benchmark: the shell beside the bare WebKitGTK floor program.

    bench/startup/run.py --shell PATH --floor PATH [--runs N]

Runs inside the same private world as the end-to-end tests (local HTTPS
server, test CA, Xvfb and openbox). Each run starts one program on a fresh
profile, both programs loading the same page from https://panel.kivro.io/
(the floor gets the URL as its argument, the shell has it built in), and
measures:

  mapped   exec -> the X server's MapNotify for the program's window
  load     exec -> the page's window 'load' event, on the page's own clock
           (performance.timeOrigin + performance.now(), wall-clock time)
           against CLOCK_REALTIME taken just before exec
  report   exec -> that load report reaching the server (load plus one
           local request; a cross-check of the clock comparison)
  PSS/RSS  summed over the program's process and every process below it
           (UI, web and network processes), from /proc/PID/smaps_rollup,
           --settle seconds after the load report

and prints the medians side by side.
"""
import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))
sys.path.insert(0, HERE)

from harness import session, world  # noqa: E402

PANEL = "https://panel.kivro.io/app/videoedit?standalone=1"

PAGE = """<!doctype html>
<html lang="fa" dir="rtl"><head><meta charset="utf-8"><title>panel</title>
<style>body { font-family: sans-serif; margin: 2em; } li { margin: .2em 0; }</style>
<script>
addEventListener('load', function () {
  var loaded = performance.timeOrigin + performance.now();
  fetch('/__report', {method: 'POST', body: JSON.stringify({key: KEY, data: {loaded: loaded}})});
});
</script></head>
<body><h1>\u062a\u062f\u0648\u06cc\u0646\u200c\u06af\u0631</h1><ul>%s</ul></body></html>
""" % "".join("<li>item %d</li>" % i for i in range(50))


def maximize_floor(rc):
    """The shell opens maximized; the window manager maximizes the floor's
    window too, so both engines paint the same area."""
    rule = '<application name="webkit_floor"><maximized>yes</maximized></application>'
    return rc.replace("<applications>", "<applications>" + rule, 1)


def memory(ui_pid, pids):
    """(PSS kB, RSS kB) per process kind ("UI" for the program itself, else
    the process name), from smaps_rollup."""
    found = {}
    for pid in pids:
        try:
            with open("/proc/%d/comm" % pid) as comm:
                name = "UI" if pid == ui_pid else comm.read().strip()
            with open("/proc/%d/smaps_rollup" % pid) as rollup:
                fields = dict(line.split(":", 1) for line in rollup if ":" in line)
        except OSError:
            continue
        pss = int(fields.get("Pss", "0 kB").split()[0])
        rss = int(fields.get("Rss", "0 kB").split()[0])
        old = found.get(name, (0, 0))
        found[name] = (old[0] + pss, old[1] + rss)
    return found


def one_run(current, watch, name, binary, args, settle, key, later=None):
    """One start of `binary`; with `later` (seconds after the load report),
    a second memory reading then, as "pss later"."""
    server = current.server
    server.add_page(PANEL, PAGE.replace("KEY", repr(key)))
    program = current.launch(binary, args)
    try:
        report = server.wait_for_report(key, timeout=60)
        window = program.window(timeout=30)
        mapped = None
        deadline = time.monotonic() + 5
        while mapped is None and time.monotonic() < deadline:
            mapped = watch.mapped_after(window, program.started)
            time.sleep(0.01)
        time.sleep(settle)
        per_process = memory(program.pid, program.processes())
        result = {
            "mapped": (mapped - program.started) * 1000 if mapped else float("nan"),
            "load": report["data"]["loaded"] - program.started_wall * 1000,
            "report": (report["time"] - program.started) * 1000,
            "pss": sum(v[0] for v in per_process.values()) / 1024,
            "rss": sum(v[1] for v in per_process.values()) / 1024,
            "processes": len(program.processes()),
            "size": "%dx%d" % current.display.inner_size(window),
        }
        for process, (pss, rss) in per_process.items():
            result["pss " + process] = pss / 1024
        if later is not None:
            time.sleep(max(0.0, later - settle))
            result["pss later"] = sum(v[0] for v in memory(program.pid, program.processes()).values()) / 1024
        current.display.close(window)
        program.wait(timeout=20)
        return result
    finally:
        program.kill()


def table(results, names):
    rows = [("exec -> window mapped (ms)", "mapped", "%.0f"),
            ("exec -> load event (ms)", "load", "%.0f"),
            ("exec -> load report at server (ms)", "report", "%.0f"),
            ("PSS, all processes (MB)", "pss", "%.1f"),
            ("RSS, all processes (MB)", "rss", "%.1f"),
            ("processes", "processes", "%.0f")]
    kinds = sorted({key for name in names for run in results[name] for key in run
                    if key.startswith("pss ")})
    rows += [("  PSS " + key[4:] + " (MB)", key, "%.1f") for key in kinds]
    width = max(len(label) for label, _, _ in rows) + 2
    lines = ["%-*s" % (width, "median of %d runs" % len(results[names[0]]))
             + "".join("%12s" % name for name in names)]
    for label, key, form in rows:
        cells = []
        for name in names:
            values = [run[key] for run in results[name] if key in run]
            cells.append("%12s" % (form % statistics.median(values) if values else "-"))
        lines.append("%-*s" % (width, label) + "".join(cells))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--shell", help="the shell binary (loads its built-in panel URL)")
    parser.add_argument("--floor", help="the bare WebKitGTK program (webkit_floor)")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--warmup", type=int, default=1, help="uncounted runs of each program first")
    parser.add_argument("--settle", type=float, default=1.0,
                        help="seconds between the load report and the memory reading")
    options = parser.parse_args()
    programs = []
    if options.floor:
        programs.append(("floor", os.path.abspath(options.floor), [PANEL]))
    if options.shell:
        programs.append(("shell", os.path.abspath(options.shell), []))
    if not programs:
        parser.error("give --floor and/or --shell")
    if not world.inside():
        return world.enter([os.path.abspath(__file__)] + sys.argv[1:])

    from map_watch import MapWatch
    with open("/etc/xdg/openbox/rc.xml") as rc:
        current = session.start(window_manager_rc=maximize_floor(rc.read()))
    watch = MapWatch(current.display.name)
    watch.start()
    try:
        results = {name: [] for name, _, _ in programs}
        total = options.warmup + options.runs
        for index in range(total):
            # Programs alternate, so a slow moment of the machine hits both.
            for name, binary, args in programs:
                run = one_run(current, watch, name, binary, args, options.settle,
                              "%s-%d" % (name, index))
                if index >= options.warmup:
                    results[name].append(run)
                sys.stderr.write("%s run %d/%d: window %s, mapped %.0f ms, load %.0f ms, PSS %.0f MB\n"
                                 % (name, index + 1, total, run["size"], run["mapped"], run["load"],
                                    run["pss"]))
        print(table(results, [name for name, _, _ in programs]))
    except KeyboardInterrupt:
        sys.stderr.write("benchmark stopped\n")
        return 130
    finally:
        watch.stop()
        current.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
