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
    command = [*run_as, "Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp"]
    for index, (width, height) in enumerate(screens):
        command += ["-screen", str(index), f"{width}x{height}x24"]
    if xinerama:
        command.append("+xinerama")
    server = subprocess.Popen(command, pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 10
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
    if not number.strip():
        server.kill()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number.decode().strip()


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


def wait_until(function, seconds, interval=0.2):
    """Calls function until it returns something truthy or `seconds` pass; returns the last result."""
    deadline = time.monotonic() + seconds
    while True:
        result = function()
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(interval)


class DisplaySession:
    """One case's private Xvfb (`screens`, optionally +xinerama), its artefact folder
    <work>/artefacts/<group>.<case>/ (screenshots, output, notes.txt) and the processes it started."""
    run_as = ()  # a command prefix for the display server (see start_xvfb); a subclass sets it before __init__

    def __init__(self, name, screens=((1024, 768),), xinerama=False):
        self.name = name
        self.artefacts = os.path.join(work_dir(), "artefacts", name)
        shutil.rmtree(self.artefacts, ignore_errors=True)
        os.makedirs(self.artefacts)
        self.processes = []
        self.screenshots = 0
        self.xvfb, self.display = start_xvfb(screens, xinerama, self.run_as)
        self.env = dict(os.environ, DISPLAY=self.display)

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

    # Output --------------------------------------------------------------------------------------------------------
    def screenshot(self, label):
        self.screenshots += 1
        path = os.path.join(self.artefacts, f"{self.screenshots:02d}-{label}.png")
        before = time.monotonic()
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The moment the picture shows, as well as it can be known: the middle of the capture.
        self.last_capture_time = (before + time.monotonic()) / 2
        return Picture.load(path)

    def screenshot_scratch(self):
        """A screenshot that is not kept (overwritten by the next), for frequent sampling."""
        path = os.path.join(self.artefacts, "scratch.png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return Picture.load(path)

    def note(self, text):
        with open(os.path.join(self.artefacts, "notes.txt"), "a") as stream:
            stream.write(f"{time.strftime('%H:%M:%S')} {text}\n")

    def close(self, passed):
        """Ends every process the case started, then the display."""
        for process in self.processes:
            if process.poll() is None:
                process.kill()
        for process in self.processes:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        self.xvfb.kill()
        self.xvfb.wait(timeout=10)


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


# Cases ---------------------------------------------------------------------------------------------------------------
_cases = {}


def register_case(name, function, timeout=60, label="e2e", screens=((1024, 768),), xinerama=False):
    """Registers function(session) as the case `name` (for cases made from a table)."""
    _cases[name] = (function, timeout, label, screens, xinerama)


def case(timeout=60, label="e2e", screens=((1024, 768),), xinerama=False):
    """Decorator: the function(session) is the case of its own name."""
    def register(function):
        register_case(function.__name__, function, timeout, label, screens, xinerama)
        return function

    return register


def run_cases(session_class, arguments=None):
    """The command line of a case file: --list prints "name timeout label" per case; --case NAME runs one in a
    session_class(name, screens, xinerama) and returns 0 (passed), SKIP_CODE (skipped) or 1 (failed)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--case")
    arguments = parser.parse_args(arguments)
    if arguments.list:
        for name, (_, timeout, label, _, _) in _cases.items():
            print(f"{name} {timeout} {label}")
        return 0
    if arguments.case not in _cases:
        print(f"unknown case {arguments.case}; cases: {', '.join(_cases)}")
        return 2
    function, _, _, screens, xinerama = _cases[arguments.case]
    group = re.sub(r"(_cases)?\.py$", "", os.path.basename(sys.argv[0]))
    try:
        session = session_class(f"{group}.{arguments.case}", screens=screens, xinerama=xinerama)
    except Skip as skip:  # what the session needs is missing here
        print(f"skipped: {skip}")
        return SKIP_CODE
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
