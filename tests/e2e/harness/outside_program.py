"""Another program on the test's display (outside_program/, built as
test_outside_program): `drag(files)` shows its small window at the screen's
top left, offering the files as a file manager does; `clipboard_image(png)`
puts an image on the clipboard. CTest passes its path as
KIVRO_E2E_OUTSIDE_PROGRAM."""
import os
import subprocess
import time

BINARY_VARIABLE = "KIVRO_E2E_OUTSIDE_PROGRAM"


def binary():
    return os.environ.get(BINARY_VARIABLE)


class OutsideProgram:
    def __init__(self, display, *argv):
        self.display = display
        self.process = subprocess.Popen([binary()] + list(argv), env=display.tool_env(), stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        line = self.process.stdout.readline().decode().strip()
        if line != "ready":
            self.stop()
            raise RuntimeError("the outside program did not start: %s"
                               % self.process.stderr.read().decode(errors="replace"))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()


def drag_source(display, files):
    program = OutsideProgram(display, "drag", *files)
    display.find_window(name="^outside-program$")
    time.sleep(0.3)  # placed and drawn
    return program


def drag(display, to_x, to_y, from_x=100, from_y=100):
    """A real drag with the pointer from (from_x, from_y) on the screen (by
    default inside the outside program's window at the top left) to (to_x,
    to_y), in small steps so both programs see the motion, and a drop there."""
    display.run("xdotool", "mousemove", str(from_x), str(from_y))
    time.sleep(0.2)
    display.run("xdotool", "mousedown", "1")
    x, y = from_x, from_y
    for step in range(1, 21):
        x = from_x + (to_x - from_x) * step // 20
        y = from_y + (to_y - from_y) * step // 20
        display.run("xdotool", "mousemove", str(x), str(y))
        time.sleep(0.05)
    for wiggle in (1, -1, 1, -1):
        display.run("xdotool", "mousemove", str(to_x + wiggle), str(to_y))
        time.sleep(0.1)
    display.run("xdotool", "mousemove", str(to_x), str(to_y))
    time.sleep(0.3)
    display.run("xdotool", "mouseup", "1")
