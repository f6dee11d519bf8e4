#!/usr/bin/python3
"""The self-update benchmark: a large installer streamed from the page through
the real shell in base64 chunks, beside the engine's bare transport of the
same text, with the shell's peak memory and the decoder's own speed.

    bench/update/stream.py --shell BUILD/src/shell/kivro_videoedit \\
                           --floor BUILD/bench/bridge/webkit_transport_floor \\
                           [--decoder BUILD/bench/update/update_base64_bench] \\
                           [--mib 256] [--chunks 64K,1M,4M] [--runs 3]

For each chunk size the page makes random bytes, base64-encodes them chunk by
chunk (before the clock starts; the chunks are reused cyclically up to the
installer's size) and sends them with kivro_update_chunk, one call after the
other, as a panel does. The installer is unsigned, so the closing install is
refused and the shell stays. The floor program gets the same strings through a
script-message handler that answers at once.

Memory is the UI process's peak resident set during the transfer: a moment
after the page is ready, the peak is reset (/proc/PID/clear_refs) and the
resident size read; VmHWM after the last chunk's reply is the peak, read
before the closing install (which opens the installer-check module: code,
not anything the transfer holds). Each measured run
is a fresh process, so the growth belongs to that chunk size alone.

Prints figures and the targets beside them; sets no pass mark.
"""
import argparse
import json
import os
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from harness import server, session, world  # noqa: E402
from harness.app import App  # noqa: E402

PANEL = "https://panel.kivro.io/app/videoedit"
MIB = 1 << 20
SETTLE = 1.5  # seconds between the page's ready and the start of the transfer
MEMORY_PAGE = 4096
POOL = 16 * MIB  # distinct bytes made in the page; larger chunk sizes get at least 4 chunks

PAGE = """<!doctype html><script src='/__harness.js'></script><script>
var TOTAL = %(total)d, CHUNK = %(chunk)d, POOL = %(pool)d;
var floor = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.floor;
function send(text) {
  if (floor) return floor.postMessage(JSON.stringify({cmd: 'kivro_update_chunk', args: {data: text}}));
  return window.__WEBSHELL__.core.invoke('kivro_update_chunk', {data: text});
}
function randomBytes(n) {
  var bytes = new Uint8Array(n), words = new Uint32Array(bytes.buffer), x = 2463534242;
  for (var i = 0; i < words.length; i++) { x ^= x << 13; x ^= x >>> 17; x ^= x << 5; words[i] = x >>> 0; }
  return bytes;
}
function b64(bytes) {
  var text = '';
  for (var i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}
async function run() {
  var pool = randomBytes(Math.max(POOL, 4 * CHUNK)), texts = [];
  for (var at = 0; at + CHUNK <= pool.length; at += CHUNK) texts.push(b64(pool.subarray(at, at + CHUNK)));
  pool = null;
  if (!floor) await window.__WEBSHELL__.core.invoke('kivro_update_begin', {filename: 'bench.AppImage', total: TOTAL});
  await report('ready', {chunks: texts.length});
  await fetch('/go', {cache: 'no-store'});
  var sent = 0, i = 0, last = null, t0 = performance.now();
  while (sent < TOTAL) { last = await send(texts[i++ %% texts.length]); sent += CHUNK; }
  var seconds = (performance.now() - t0) / 1000;
  var install = null;
  // The peak is read here, before the install opens the installer check.
  await report('streamed', {});
  await fetch('/install', {cache: 'no-store'});
  if (!floor) {
    try { install = {ok: await window.__WEBSHELL__.core.invoke('kivro_update_install', {})}; }
    catch (e) { install = {error: String(e)}; }
  }
  report('done', {seconds: seconds, sent: sent, last: last, install: install});
}
run().catch(function (e) { report('streamed', {}); report('done', {failed: String(e)}); });
</script>"""


def status_kib(pid, field):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise KeyError(field)


def wait_while_running(program, test_server, key, timeout):
    """The page's report `key`; fails at once if the program ends first."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return test_server.wait_for_report(key, timeout=1)["data"]
        except TimeoutError:
            if not program.running():
                raise RuntimeError("%s ended with status %s before reporting %r; stderr:\n%s"
                                   % (program.binary, program.process.returncode, key, program.stderr[-4000:]))
            if time.monotonic() > deadline:
                raise


def touch_and_free(size):
    """Writes to `size` bytes of fresh memory and frees them again. A virtual
    machine's host may take back memory its guest leaves free, and the guest
    then pays a fault in the host for every page it uses anew: the file the
    shell writes would pay that, the bare transport, which keeps nothing,
    would not. Memory freed a moment before the transfer is used again at
    once, by either program."""
    block = bytearray(size)
    block[::MEMORY_PAGE] = b"\x01" * len(range(0, size, MEMORY_PAGE))
    del block


def measure(binary, floor, screen, test_server, here, total, chunk):
    test_server.reset()
    test_server.add_page(PANEL, PAGE % {"total": total, "chunk": chunk, "pool": POOL})
    go = threading.Event()

    def release(request):
        go.wait(timeout=600)
        return server.Response(b"", "text/plain", {"Cache-Control": "no-store"})

    test_server.add_handler("https://panel.kivro.io/go", release)
    measured = threading.Event()

    def install(request):
        measured.wait(timeout=600)
        return server.Response(b"", "text/plain", {"Cache-Control": "no-store"})

    test_server.add_handler("https://panel.kivro.io/install", install)
    program = App(screen, here.dir, binary, [PANEL] if floor else []).start()
    try:
        wait_while_running(program, test_server, "ready", 300)
        # The window's first frames and the page's own start settle first;
        # then the peak starts again from the resident size of that moment.
        time.sleep(SETTLE)
        with open("/proc/%d/clear_refs" % program.pid, "w") as refs:
            refs.write("5")
        baseline = status_kib(program.pid, "VmRSS")
        touch_and_free(2 * total + 4 * chunk)
        go.set()
        wait_while_running(program, test_server, "streamed", 1800)
        # The transfer's peak; the install that follows loads the installer
        # check's module, code rather than anything the transfer holds.
        peak = status_kib(program.pid, "VmHWM")
        measured.set()
        done = wait_while_running(program, test_server, "done", 1800)
        if "failed" in done:
            raise RuntimeError("the page failed: %s" % done["failed"])
        done["baseline_kib"] = baseline
        done["peak_kib"] = peak
        return done
    finally:
        program.kill()
        installer = os.path.join(program.env["TMPDIR"], "kivro-update", "bench.AppImage")
        if os.path.exists(installer):
            os.unlink(installer)


def median_run(runs):
    """The run with the median time; its memory figures come with it."""
    return sorted(runs, key=lambda run: run["seconds"])[len(runs) // 2]


def decoder_figures(binary, min_time):
    result = subprocess.run([binary, "--benchmark_min_time=%s" % min_time, "--benchmark_format=json"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
    rows = {}
    for entry in json.loads(result.stdout)["benchmarks"]:
        rows[entry["name"]] = entry["bytes_per_second"]
    return rows


def size_arg(text):
    units = {"K": 1 << 10, "M": 1 << 20}
    text = text.strip().upper().rstrip("B").rstrip("I")
    return int(text[:-1]) * units[text[-1]] if text[-1] in units else int(text)


def label(size):
    return "%d KiB" % (size >> 10) if size < MIB else "%d MiB" % (size >> 20)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--shell", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--decoder", help="update_base64_bench (decoder throughput beside memcpy)")
    parser.add_argument("--mib", type=int, default=256, help="installer size in MiB")
    parser.add_argument("--chunks", default="64K,1M,4M", help="chunk sizes of decoded bytes")
    parser.add_argument("--runs", type=int, default=3, help="runs per program and chunk size (median shown)")
    parser.add_argument("--min-time", default="0.2", help="decoder benchmark: seconds per case")
    options = parser.parse_args()
    if not world.inside():
        return world.enter([os.path.abspath(__file__)] + sys.argv[1:])

    total = options.mib * MIB
    chunks = [size_arg(text) for text in options.chunks.split(",")]
    current = session.Session()
    here, test_server, screen = current.world, current.server, current.display
    try:
        rows = []
        for chunk in chunks:
            runs = {"shell": [], "bare": []}
            for _ in range(options.runs):  # alternating, so load changes hit both alike
                runs["shell"].append(measure(os.path.abspath(options.shell), False, screen, test_server, here,
                                             total, chunk))
                runs["bare"].append(measure(os.path.abspath(options.floor), True, screen, test_server, here,
                                            total, chunk))
            shell, bare = median_run(runs["shell"]), median_run(runs["bare"])
            rows.append((chunk, shell, bare))
            sys.stderr.write("%s: shell %.2f s, bare %.2f s\n" % (label(chunk), shell["seconds"], bare["seconds"]))

        print("%d MiB installer, base64 chunks; installer bytes per second (median of %d runs)"
              % (options.mib, options.runs))
        print("%-8s %12s %12s %7s %11s %11s %11s %10s" % ("chunk", "shell MB/s", "bare MB/s", "ratio",
                                                           "UI peak MiB", "growth MiB", "bare growth", "limit MiB"))
        for chunk, shell, bare in rows:
            growth = (shell["peak_kib"] - shell["baseline_kib"]) / 1024
            bare_growth = (bare["peak_kib"] - bare["baseline_kib"]) / 1024
            print("%-8s %12.1f %12.1f %7.2f %11.1f %11.1f %11.1f %10.1f" % (
                label(chunk), shell["sent"] / shell["seconds"] / 1e6, bare["sent"] / bare["seconds"] / 1e6,
                bare["seconds"] / shell["seconds"], shell["peak_kib"] / 1024, growth, bare_growth,
                (2 * chunk + 8 * MIB) / MIB))
        print("targets: shell >= 1.00 x bare at 1 MiB and 4 MiB; UI growth <= 2 x chunk + 8 MiB")
        for chunk, shell, _ in rows:
            if shell["last"] != total or not str((shell["install"] or {}).get("error", "")).startswith(
                    "installer signature failed verification: "):
                print("note: %s run ended with received %s, install %s" % (label(chunk), shell["last"],
                                                                           shell["install"]))

        if options.decoder:
            figures = decoder_figures(options.decoder, options.min_time)
            print()
            print("decoder (base64 text read per second) beside memcpy of the same text")
            print("%-10s %12s %12s" % ("text", "decode GB/s", "memcpy GB/s"))
            for name, rate in figures.items():
                if name.startswith("BM_Decode/"):
                    size = int(name.split("/")[1])
                    copy = figures.get("BM_Memcpy/%d" % size)
                    print("%-10s %12.2f %12s" % (label(size), rate / 1e9, "%.2f" % (copy / 1e9) if copy else "-"))
                elif name.startswith("BM_DecodeWithLineBreaks/"):
                    size = int(name.split("/")[1])
                    print("%-10s %12.2f %12s" % (label(size) + " +LF", rate / 1e9, "-"))
            print("target: decoder >= 1 GB/s")
        print(json.dumps({label(chunk): {"shell": shell, "bare": bare} for chunk, shell, bare in rows}))
    finally:
        current.close()


if __name__ == "__main__":
    sys.exit(main())
