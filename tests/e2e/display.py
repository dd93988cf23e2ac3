#!/usr/bin/env python3
"""The parts of the end-to-end harness that need no Wine: a private Xvfb per case, screenshots read as pictures,
real X input, bounded waits, the checks that a picture shows the display, and the case registry with its runner.

tests/e2e/harness.py builds the Wine session on DisplaySession; the Linux hack's cases (tests/e2e/linux_*.py) build
theirs on it too. A case file registers its cases with @case / register_case and ends with run_cases(SessionClass).
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import traceback

SKIP_CODE = 77


class CaseFailure(AssertionError):
    pass


class Skip(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CaseFailure(message)


def work_dir():
    return os.environ.get("LUMIFLARE_E2E_WORK") or os.path.join(os.getcwd(), "e2e")


def start_xvfb(screens, xinerama, run_as=()):
    """A private Xvfb on a free display number: (process, ":N"). run_as: a command prefix such as setpriv's that
    runs the server as another user."""
    read_end, write_end = os.pipe()
    # -noreset: without it the server resets when its last client leaves, and a client connecting during that reset
    # is refused; a case's first polling client (xdotool, import) can leave just as the program under test connects.
    command = [*run_as, "Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset"]
    for index, (width, height) in enumerate(screens):
        command += ["-screen", str(index), f"{width}x{height}x24"]
    if xinerama:
        command.append("+xinerama")
    server = subprocess.Popen(command, pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = read_display_number(read_end)
    if not number:
        server.kill()
        raise RuntimeError("Xvfb did not start")
    return server, number


def read_display_number(read_end, seconds=10):
    """The ":N" an X server started with -displayfd writes to the pipe once it takes connections ("" if it does not
    within `seconds`); closes the pipe."""
    number = b""
    deadline = time.monotonic() + seconds
    os.set_blocking(read_end, False)
    while time.monotonic() < deadline and not number.endswith(b"\n"):
        try:
            chunk = os.read(read_end, 16)
            if chunk == b"":
                break
            number += chunk
        except BlockingIOError:
            time.sleep(0.02)
    os.close(read_end)
    return ":" + number.decode().strip() if number.strip() else ""


def two_monitor_config():
    """tests/e2e/x11/two-monitors.conf: Xorg's dummy driver with two 800 x 600 monitors side by side."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "x11", "two-monitors.conf")
    check(os.path.isfile(path), f"no two-monitor X configuration at {path}")
    return path


def require_two_monitor_server():
    """Skips the case where Xorg cannot start with our configuration: it takes a -config file only from root."""
    if os.geteuid() != 0:
        raise Skip("two monitors need Xorg with tests/e2e/x11/two-monitors.conf, which Xorg takes only from root")


def start_two_monitor_xorg(log_path):
    """Xorg's dummy driver with two 800 x 600 monitors side by side (x = 0 and x = 800) on one screen: (server,
    display). Xorg picks a free display number itself (-displayfd, under its lock files) and logs to log_path. It
    takes an absolute -config only from root (CI runs as root). It dies with this process, however that ends."""
    require_two_monitor_server()
    read_end, write_end = os.pipe()
    command = ["Xorg", "-displayfd", str(write_end), "-config", two_monitor_config(), "-noreset", "-nolisten", "tcp",
               "-logfile", log_path, "-novtswitch", "-sharevts"]
    server = subprocess.Popen(command, pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
    os.close(write_end)
    number = read_display_number(read_end, 30)
    if not number:
        stop_server(server)
        raise CaseFailure(f"Xorg with two monitors did not start (as uid {os.getuid()}); see {log_path}")
    return server, number


def die_with_parent():
    """In the child before exec: the kernel sends it SIGKILL when the harness ends, even when it is killed itself
    (a case's timeout), so that no X server outlives its case."""
    import ctypes
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def end_processes(processes):
    """Kills every process of the list that still runs, then waits up to 10 s for each to be gone."""
    for process in processes:
        if process.poll() is None:
            process.kill()
    for process in processes:
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass


def stop_server(server):
    """Asks an X server to end (it then removes its lock file and socket), and kills it if it does not within 5 s."""
    server.terminate()
    try:
        server.wait(timeout=5)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait(timeout=10)


class Picture:
    """An RGB image read from a screenshot (via ImageMagick's PPM output)."""

    def __init__(self, width, height, data, path=None):
        self.width, self.height, self.data, self.path = width, height, data, path

    @staticmethod
    def load(path, rect=None):
        command = ["convert", path]
        if rect is not None:
            left, top, right, bottom = rect
            command += ["-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage"]
        output = subprocess.run(command + ["ppm:-"], capture_output=True, check=True, timeout=30).stdout
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", output)
        width, height = int(match.group(1)), int(match.group(2))
        return Picture(width, height, output[match.end():match.end() + width * height * 3], path)

    def crop(self, rect):
        """The part (left, top, right, bottom) of this picture, clipped to it."""
        left, top = max(rect[0], 0), max(rect[1], 0)
        right, bottom = min(rect[2], self.width), min(rect[3], self.height)
        rows = [self.data[(y * self.width + left) * 3:(y * self.width + right) * 3] for y in range(top, bottom)]
        return Picture(max(right - left, 0), max(bottom - top, 0), b"".join(rows), self.path)

    def crop_relative(self, left, top, right, bottom):
        """The part given in fractions (0..1) of the width and height."""
        return self.crop((int(left * self.width), int(top * self.height), int(right * self.width),
                          int(bottom * self.height)))

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.data[offset:offset + 3])

    def mean(self):
        return sum(self.data) / max(len(self.data), 1)

    def fraction(self, predicate):
        """The share of pixels (r, g, b) for which predicate holds."""
        count = 0
        for offset in range(0, len(self.data), 3):
            if predicate(self.data[offset], self.data[offset + 1], self.data[offset + 2]):
                count += 1
        return count / max(self.width * self.height, 1)

    def bright_fraction(self, level=160):
        return self.fraction(lambda r, g, b: max(r, g, b) >= level)

    def distinct_colours(self):
        return len({self.data[o:o + 3] for o in range(0, len(self.data), 3)})

    def differing_fraction(self, other, tolerance=24):
        count = 0
        for offset in range(0, min(len(self.data), len(other.data)), 3):
            if max(abs(self.data[offset + k] - other.data[offset + k]) for k in range(3)) > tolerance:
                count += 1
        return count / max(self.width * self.height, 1)


def capture_window(env, path, window="root"):
    """Writes the X window `window` (an id, or "root": the whole screen) of the display in env["DISPLAY"] to path as
    PNG (ImageMagick's import)."""
    subprocess.run(["import", "-window", str(window), path], env=env, check=True, timeout=30,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class RootScreen:
    """Shots of the whole screen of one X display (env["DISPLAY"]), kept in `artefacts` as NN-<label>.png, and notes
    in its notes.txt: what the picture checks below (display_picture, check_display) take as their session.
    DisplaySession is one; a suite that starts a display of its own makes one for it."""

    def __init__(self, env, artefacts):
        self.env, self.artefacts = env, artefacts
        os.makedirs(artefacts, exist_ok=True)
        self.screenshots = 0

    def screenshot(self, label):
        self.screenshots += 1
        name = re.sub(r"[^\w.+-]+", "-", label)
        path = os.path.join(self.artefacts, f"{self.screenshots:02d}-{name}.png")
        before = time.monotonic()
        capture_window(self.env, path)
        # The moment the picture shows, as well as it can be known: the middle of the capture.
        self.last_capture_time = (before + time.monotonic()) / 2
        return Picture.load(path)

    def screenshot_scratch(self):
        """A screenshot that is not kept (overwritten by the next), for frequent sampling."""
        path = os.path.join(self.artefacts, "scratch.png")
        capture_window(self.env, path)
        return Picture.load(path)

    def note(self, text):
        with open(os.path.join(self.artefacts, "notes.txt"), "a") as stream:
            stream.write(f"{time.strftime('%H:%M:%S')} {text}\n")


def wait_until(function, seconds, interval=0.2):
    """Calls function until it returns something truthy or `seconds` pass; returns the last result."""
    deadline = time.monotonic() + seconds
    while True:
        result = function()
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(interval)


class DisplaySession(RootScreen):
    """One case's private Xvfb (`screens`, optionally +xinerama) or, with two_monitors, Xorg's two monitors side by
    side (start_two_monitor_xorg; `screens` unused), its artefact folder <work>/artefacts/<group>.<case>/
    (screenshots, output, notes.txt, xorg.log) and the processes it started."""
    run_as = ()  # a command prefix for the display server (see start_xvfb); a subclass sets it before __init__

    def __init__(self, name, screens=((1024, 768),), xinerama=False, two_monitors=False):
        self.name = name
        artefacts = os.path.join(work_dir(), "artefacts", name)
        shutil.rmtree(artefacts, ignore_errors=True)
        os.makedirs(artefacts)
        self.processes = []
        if two_monitors:
            self.xvfb, self.display = start_two_monitor_xorg(os.path.join(artefacts, "xorg.log"))
        else:
            self.xvfb, self.display = start_xvfb(screens, xinerama, self.run_as)
        super().__init__(dict(os.environ, DISPLAY=self.display), artefacts)

    @staticmethod
    def wait_exit(process, seconds):
        try:
            return process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    @staticmethod
    def alive(process):
        return process.poll() is None

    # Input ---------------------------------------------------------------------------------------------------------
    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=20, stdout=subprocess.DEVNULL)

    def key(self, *names):
        for name in names:
            self.xdotool("key", name)
            time.sleep(0.15)

    def click(self, x, y, button=1):
        self.xdotool("mousemove", str(x), str(y))
        time.sleep(0.2)
        self.xdotool("click", str(button))

    def move(self, x, y):
        self.xdotool("mousemove", str(x), str(y))

    def close(self, passed):
        """Ends every process the case started, then the display."""
        end_processes(self.processes)
        stop_server(self.xvfb)


# Picture checks ------------------------------------------------------------------------------------------------------
def is_yellow(r, g, b):
    return r > 180 and g > 180 and b < 90


def display_picture(session, rect, label):
    """Waits until the rectangle shows the display (lit water below, something moving); returns the last picture."""
    def shows_display():
        picture = session.screenshot(label).crop(rect)
        lower = picture.crop_relative(0.0, 0.75, 1.0, 1.0)
        # The lit water: light blue-grey, many shades (a flat fill of the host or the black window is not it).
        return picture if lower.mean() > 25 and lower.distinct_colours() > 50 else None

    picture = wait_until(shows_display, 20, interval=1.0)
    check(picture is not None, f"{label}: no display in {rect} within 20 s (the water stays dark)")
    return picture


def check_display(session, rect, label):
    """The display in rect: lit water, moving from one shot to the next, and sparks in the sky in some shot (the
    eight rockets launch together, so the sky can be nearly dark for a moment between their bursts)."""
    previous = display_picture(session, rect, label)
    sparks = changed = 0.0
    deadline = time.monotonic() + 8.0
    while time.monotonic() < deadline and (sparks <= 0.0005 or changed <= 0.005):
        time.sleep(0.7)
        picture = session.screenshot(label).crop(rect)
        sparks = max(sparks, picture.crop_relative(0.0, 0.0, 1.0, 0.5).bright_fraction(150))
        changed = max(changed, previous.differing_fraction(picture))
        previous = picture
    check(sparks > 0.0005, f"{label}: no sparks in the sky within 8 s")
    check(changed > 0.005, f"{label}: the picture did not change ({changed:.4f} of the pixels)")
    return previous


def expect_end_within(session, program, seconds, how, what="the saver"):
    """The program (`what` in the messages) ends with exit code 0 within `seconds` of the call (`how` names what
    ended it). It is given 3 s more before it counts as not ending at all."""
    started = time.monotonic()
    code = session.wait_exit(program, seconds + 3)
    took = time.monotonic() - started
    session.note(f"{how}: exit code {code} after {took:.2f} s")
    check(code is not None, f"{how} did not end {what}")
    check(code == 0, f"{how}: exit code {code}, expected 0")
    check(took <= seconds, f"{how}: {what} took {took:.2f} s to end, more than {seconds} s")


# Cases ---------------------------------------------------------------------------------------------------------------
_cases = {}


def register_case(name, function, timeout=60, label="e2e", screens=((1024, 768),), xinerama=False,
                  two_monitors=False):
    """Registers function(session) as the case `name` (for cases made from a table). With two_monitors the case runs
    on Xorg's two 800 x 600 monitors side by side instead of an Xvfb (start_two_monitor_xorg). Only the cases of the
    file that runs count: a case file may import another for its checks without taking over that file's cases."""
    if function.__module__ != "__main__":
        return
    _cases[name] = (function, timeout, label, screens, xinerama, two_monitors)


def case(timeout=60, label="e2e", screens=((1024, 768),), xinerama=False, two_monitors=False):
    """Decorator: the function(session) is the case of its own name."""
    def register(function):
        register_case(function.__name__, function, timeout, label, screens, xinerama, two_monitors)
        return function

    return register


def run_cases(session_class, arguments=None):
    """The command line of a case file: --list prints "name timeout label" per case; --case NAME runs one in a
    session_class(name, screens, xinerama[, two_monitors]) and returns 0 (passed), SKIP_CODE (skipped) or 1 (failed)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--case")
    arguments = parser.parse_args(arguments)
    if arguments.list:
        for name, (_, timeout, label, *_) in _cases.items():
            print(f"{name} {timeout} {label}")
        return 0
    if arguments.case not in _cases:
        print(f"unknown case {arguments.case}; cases: {', '.join(_cases)}")
        return 2
    function, _, _, screens, xinerama, two_monitors = _cases[arguments.case]
    group = re.sub(r"(_cases)?\.py$", "", os.path.basename(sys.argv[0]))
    try:
        session = session_class(f"{group}.{arguments.case}", screens=screens, xinerama=xinerama,
                                **({"two_monitors": True} if two_monitors else {}))
    except Skip as skip:  # what the session needs is missing here
        print(f"skipped: {skip}")
        return SKIP_CODE
    except CaseFailure as failure:  # no X server for the case, or no template prefix
        print(f"FAILED: {failure}")
        return 1
    passed = False
    try:
        function(session)
        passed = True
        print(f"passed; artefacts in {session.artefacts}")
        return 0
    except Skip as skip:
        passed = True
        print(f"skipped: {skip}")
        return SKIP_CODE
    except CaseFailure as failure:
        print(f"FAILED: {failure}\nartefacts in {session.artefacts}")
        return 1
    except Exception:  # a broken harness or tool fails the case with its trace
        traceback.print_exc()
        print(f"artefacts in {session.artefacts}")
        return 1
    finally:
        session.close(passed)
