#!/usr/bin/python3
"""Playback benchmark: the CPU a 1080p30 H.264 clip costs to play in the
shell beside the bare WebKitGTK floor program, on the same page.

    bench/playback/run.py --shell PATH --floor PATH [--runs N] [--seconds S]

Runs inside the same private world as the end-to-end tests. The clip (made
with ffmpeg once per run of this script) plays muted in a loop restarted on
`ended`; once it plays, the CPU time (user and system) of the program and
every process below it is read from /proc over --seconds, and the page
counts the frames it was shown (`requestVideoFrameCallback`). Prints CPU
cores used and frames per second, side by side. The shell starts its web
processes without GStreamer's GL video sink where rendering is software;
the floor keeps the engine's defaults.
"""
import argparse
import importlib.util
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e"))

from harness import session, world  # noqa: E402
from harness.server import Response  # noqa: E402


def startup_module():
    """The start-up benchmark's script, for the window manager's rules."""
    found = importlib.util.spec_from_file_location("startup_bench", os.path.join(HERE, "..", "startup", "run.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


PANEL = "https://panel.kivro.io/app/videoedit?standalone=1"
CLIP = "https://panel.kivro.io/media/clip.mp4"
TICKS = os.sysconf("SC_CLK_TCK")

PAGE = """<!doctype html><meta charset=utf-8>
<style>body { margin: 0; background: #000; } video { width: 100vw; height: 100vh; }</style>
<video id=v muted src='/media/clip.mp4'></video>
<script>
const video = document.getElementById('v');
let frames = 0;
const count = () => { frames++; video.requestVideoFrameCallback(count); };
video.requestVideoFrameCallback(count);
video.addEventListener('ended', () => { video.currentTime = 0; video.play(); });
video.addEventListener('playing', () => {
  fetch('/__report', {method: 'POST', body: JSON.stringify({key: KEY + '-playing', data: null})});
}, {once: true});
setInterval(() => fetch('/__report', {method: 'POST',
  body: JSON.stringify({key: KEY + '-frames', data: frames})}), 500);
video.play();
</script>
"""


def make_clip(directory):
    """A 12 s 1080p30 H.264 clip with a moving test picture."""
    path = os.path.join(directory, "clip.mp4")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=12",
                    "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
                    path], check=True, stdin=subprocess.DEVNULL)
    with open(path, "rb") as clip:
        return clip.read()


def clip_handler(data):
    def handle(request):
        wanted = request.headers.get("Range") or request.headers.get("range")
        headers = {"Accept-Ranges": "bytes"}
        if wanted and wanted.startswith("bytes="):
            first, _, last = wanted[6:].partition("-")
            first = int(first or 0)
            last = int(last) if last else len(data) - 1
            headers["Content-Range"] = "bytes %d-%d/%d" % (first, last, len(data))
            return Response(data[first:last + 1], "video/mp4", headers, 206)
        return Response(data, "video/mp4", headers)
    return handle


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += int(fields[11]) + int(fields[12])  # utime, stime
    return total / TICKS


def one_run(current, name, binary, args, clip, seconds, key):
    """One program playing the clip: {"cores": CPU seconds per second,
    "fps": frames shown per second} over `seconds` once it plays."""
    server = current.server
    server.add_page(PANEL, PAGE.replace("KEY", repr(key)))
    server.add_handler(CLIP, clip_handler(clip))
    program = current.launch(binary, args)
    try:
        server.wait_for_report(key + "-playing", timeout=60)
        time.sleep(1.0)  # past the first frames
        frames_before = server.reports(key + "-frames")[-1]["data"] if server.reports(key + "-frames") else 0
        started, cpu_before = time.monotonic(), cpu_seconds(program.processes())
        time.sleep(seconds)
        elapsed, cpu_after = time.monotonic() - started, cpu_seconds(program.processes())
        count = len(server.reports(key + "-frames"))
        server.wait_for_report(key + "-frames", timeout=5, count=count + 1)
        frames_after = server.reports(key + "-frames")[-1]["data"]
        return {"cores": (cpu_after - cpu_before) / elapsed, "fps": (frames_after - frames_before) / elapsed}
    finally:
        program.kill()
        server.reset()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    for program in ("shell", "floor"):
        parser.add_argument("--" + program, required=True, help="the %s program" % program)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=8.0)
    options = parser.parse_args()
    if not world.inside():
        return world.enter([os.path.abspath(__file__)] + sys.argv[1:])
    if shutil.which("ffmpeg") is None:
        sys.exit("ffmpeg is not installed")
    # Both windows maximized, so both engines draw the same area.
    with open("/etc/xdg/openbox/rc.xml") as rc:
        current = session.start(window_manager_rc=startup_module().maximize_floor(rc.read()))
    try:
        clip = make_clip(tempfile.mkdtemp(prefix="playback-", dir=current.world.dir))
        results = {"floor": [], "shell": []}
        for run in range(options.runs):
            for name, binary, args in (("floor", options.floor, [PANEL]), ("shell", options.shell, [])):
                found = one_run(current, name, binary, args, clip, options.seconds, "%s-%d" % (name, run))
                sys.stderr.write("%s run %d/%d: %.2f cores, %.1f frames/s\n" % (
                    name, run + 1, options.runs, found["cores"], found["fps"]))
                results[name].append(found)
        print("median of %d runs              floor     shell" % options.runs)
        for label, key, form in (("CPU while playing (cores)", "cores", "%9.2f"), ("frames shown per second", "fps",
                                                                                     "%9.1f")):
            print("%-28s" % label + "".join(form % statistics.median(r[key] for r in results[name])
                                            for name in ("floor", "shell")))
    finally:
        current.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
