#!/usr/bin/env python3
"""End-to-end harness: drives the real lumiflare.scr under Wine on a private X server, as a user's system would.

Writing cases. A file tests/e2e/<group>_cases.py imports this module, defines functions decorated with
@case(timeout=SECONDS, label="e2e") that take a Session, and ends with `main()`. cmake/windows/e2e.cmake registers
every case as the ctest test e2e.<group>.<function name> (`<file> --list` prints them), run as `<file> --case NAME`.
A case passes by returning, fails by raising (check() raises CaseFailure with a message), and is skipped (exit 77)
by raising Skip. Each case is bounded: every wait below has a timeout, and ctest's TIMEOUT is the case's.

A Session (one per case) owns:
  - a private X server: an Xvfb (`screens`, optionally +xinerama), or with two_monitors=True Xorg's dummy driver
    showing two 800 x 600 monitors side by side (../shared/x11/two-monitors.conf; its log is xorg.log in the
    artefacts); and a private Wine prefix cloned from the template prefix that
    the fixture test e2e.template makes once (`harness.py --make-template`; Wine draws the window frames itself
    there, as no window manager runs); the clone is removed after a pass;
  - the artefact folder build/<windows build>/e2e/artefacts/<group>.<case>/: screenshots, the saver's output, notes.
Its helpers:
  start_saver(*switches, env=None)  the saver as a Popen (its Linux pid is the Windows process itself)
  wait_exit(process, seconds)       exit code, or None when still running after `seconds`
  alive(process)                    still running?
  windows()                         top-level windows and their children as dicts (e2e_probe windows)
  wait_window(seconds, **match)     the first window whose fields match (class_="...", text="...", ...)
  monitors(), cursor()              what the system reports (e2e_probe)
  post(hwnd, message, w, l)         PostMessageA from another process
  activate_other(ms)                another window takes the activation for `ms` milliseconds
  key(*names), click(x, y), move(x, y)   real X input through XTEST (xdotool)
  screenshot(label) -> Picture      the whole screen, kept as NN-<label>.png; Picture.crop(rect), statistics
  screenshot_scratch()              the same, not kept (for frequent sampling)
  start_preview_host(w, h)          e2e_preview_host with a w x h client: (process, its window handle)
  use_d3d8_creation_standin(mode)   a stand-in d3d8.dll for device creation: no device, failing creations, or the
                                    system's recording every CreateDevice (creation_records()); returns the env
  use_d3d8_standin(reset_ms, strict) the saver beside a stand-in d3d8.dll counting presents (standin_records())
                                    and asking for a device reset every reset_ms ms (0: never);
                                    standin_start_delay(): process start to Direct3DCreate8 in seconds; strict:
                                    Windows' refusals on pure devices and misuse checks (standin_report())
  registry_has(key)                 whether a registry key exists in the prefix (wine reg query)
  wine(*args, seconds)              any Windows program in the session; returns (exit code, output)
  install_system_dll(path, name)    puts a stand-in DLL into the prefix's system directory
  set_windows_version(version)      e.g. "win98", before the saver starts
  note(text)                        appends a line to notes.txt in the artefacts (figures, findings)
Window dicts have: hwnd, parent, pid, id, class_, text, style, exstyle, visible, rect and client (left, top, right,
bottom in screen pixels), owner, image (static controls: a bitmap is set), foreground, kind ("window" or "child").
Cases made from a table register themselves with register_case(name, function, timeout, label, ...).
Checks for the cases: check_display(session, rect, label) (the scene in rect: lit water, sparks, motion; on
display_picture, which waits for the lit water), expect_end_within(session, saver, seconds, how).

Environment (set by e2e.cmake): LUMIFLARE_SAVER, LUMIFLARE_E2E_BIN (helper executables), LUMIFLARE_E2E_STANDINS
(stand-in DLLs), LUMIFLARE_E2E_WORK (template, clones, artefacts).
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

SAVER_CLASS = "D3DSaverWndClass"
DISPLAY_NAME = "Lumiflare Screensaver (Demo Version)"
# The per-screen record of a fallback mode, "Screen N" for the N-th monitor.
SCREEN_RECORD_KEY = r"HKCU\Software\Varnok\Lumiflare Demo\Screen {}"
# The monitors of the two-monitor server (start_two_monitor_xorg), left to right.
TWO_MONITORS = ((0, 0, 800, 600), (800, 0, 1600, 600))
SKIP_CODE = 77

WM_CLOSE = 0x0010
WM_SYSCOMMAND = 0x0112
SC_CLOSE = 0xF060


class CaseFailure(AssertionError):
    pass


class Skip(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CaseFailure(message)


def work_dir():
    return os.environ.get("LUMIFLARE_E2E_WORK") or os.path.join(os.getcwd(), "e2e")


def template_dir():
    return os.path.join(work_dir(), "template")


def wine_environment(prefix, display, overrides=""):
    env = dict(os.environ)
    env.update({
        "WINEPREFIX": prefix,
        "WINEARCH": "win32",
        "WINEDEBUG": env.get("LUMIFLARE_E2E_WINEDEBUG", "-all"),
        "WINEDLLOVERRIDES": "mscoree,mshtml=" + (";" + overrides if overrides else ""),
        "DISPLAY": display,
    })
    return env


def start_xvfb(screens, xinerama):
    read_end, write_end = os.pipe()
    command = ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp"]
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
    """shared/x11/two-monitors.conf beside the checkout (<checkout>/../shared, as in CI)."""
    checkout = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    path = os.path.join(os.path.dirname(checkout), "shared", "x11", "two-monitors.conf")
    check(os.path.isfile(path), f"no two-monitor X configuration at {path} (it is kept in shared/ beside the checkout)")
    return path


def start_two_monitor_xorg(log_path):
    """Xorg's dummy driver with two 800 x 600 monitors side by side (x = 0 and x = 800) on one screen: (server,
    display). Xorg picks a free display number itself (-displayfd, under its lock files) and logs to log_path. It
    takes an absolute -config only from root (CI runs as root). It dies with this process, however that ends."""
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


class Session:
    def __init__(self, name, screens=((1024, 768),), xinerama=False, two_monitors=False):
        self.name = name
        self.artefacts = os.path.join(work_dir(), "artefacts", name)
        shutil.rmtree(self.artefacts, ignore_errors=True)
        os.makedirs(self.artefacts)
        self.prefix = os.path.join(work_dir(), "prefixes", name)
        self.saver = os.environ.get("LUMIFLARE_SAVER", "lumiflare.scr")
        self.bin = os.environ.get("LUMIFLARE_E2E_BIN", os.path.join(work_dir(), "bin"))
        self.standins = os.environ.get("LUMIFLARE_E2E_STANDINS", os.path.join(work_dir(), "standins"))
        self.overrides = ""
        self.processes = []
        self.screenshots = 0
        clone_prefix(template_dir(), self.prefix)
        # The X server: a private Xvfb, or with two_monitors Xorg's two monitors side by side (`screens` unused).
        if two_monitors:
            self.xvfb, self.display = start_two_monitor_xorg(os.path.join(self.artefacts, "xorg.log"))
        else:
            self.xvfb, self.display = start_xvfb(screens, xinerama)
        self.env = wine_environment(self.prefix, self.display)
        # A persistent server keeps every later Wine start short; it goes with close().
        subprocess.run(["wineserver", "-p"], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)

    # Wine programs -------------------------------------------------------------------------------------------------
    def wine(self, *args, seconds=30, env=None):
        # Output goes to a file: Wine's helper processes (services, desktop) inherit it and outlive the program,
        # so a pipe would stay open after the program ended.
        with tempfile.TemporaryFile() as output:
            completed = subprocess.run(["wine", *args], env=env or self.env, stdin=subprocess.DEVNULL, stdout=output,
                                       stderr=subprocess.DEVNULL, timeout=seconds)
            output.seek(0)
            return completed.returncode, output.read().decode("latin-1")

    def start_program(self, *args, env=None, label="program"):
        log = open(os.path.join(self.artefacts, f"{label}.log"), "ab")
        process = subprocess.Popen(["wine", *args], env=env or self.env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def start_saver(self, *switches, env=None):
        self.note(f"saver {' '.join(switches) or '(no switch)'}")
        return self.start_program(self.saver, *switches, env=env, label="saver")

    def start_preview_host(self, width=152, height=112):
        """Starts e2e_preview_host; returns (process, host hwnd)."""
        output_path = os.path.join(self.artefacts, "host.log")
        output = open(output_path, "wb")
        process = subprocess.Popen(["wine", os.path.join(self.bin, "e2e_preview_host.exe"), str(width), str(height)],
                                   env=self.env, stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
        self.processes.append(process)

        def host_handle():
            with open(output_path, "rb") as stream:
                match = re.search(rb"host hwnd=(\d+)", stream.read())
            return int(match.group(1)) if match else None

        handle = wait_until(host_handle, 20)
        check(handle is not None, "the preview host did not report its window")
        return process, handle

    @staticmethod
    def wait_exit(process, seconds):
        try:
            return process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    @staticmethod
    def alive(process):
        return process.poll() is None

    # What the system reports -------------------------------------------------------------------------------------
    def probe(self, *args):
        code, output = self.wine(os.path.join(self.bin, "e2e_probe.exe"), *args)
        check(code == 0, f"e2e_probe {' '.join(args)} failed ({code}): {output}")
        return [parse_probe_line(line) for line in output.splitlines() if "=" in line]

    def windows(self):
        return self.probe("windows")

    def wait_window(self, seconds, **match):
        def found():
            for window in self.windows():
                if all(window.get(key) == value for key, value in match.items()):
                    return window
            return None

        window = wait_until(found, seconds, interval=0.5)
        check(window is not None, f"no window with {match} within {seconds} s; windows: {self.windows()}")
        return window

    def monitors(self):
        return self.probe("monitors")

    def cursor(self):
        return self.probe("cursor")[0]

    def post(self, hwnd, message, wparam=0, lparam=0):
        result = self.probe("post", str(hwnd), str(message), str(wparam), str(lparam))
        check(result and result[0].get("ok") == 1, f"PostMessage to {hwnd} failed")

    def activate_other(self, milliseconds=1500):
        return self.probe("activate", str(milliseconds))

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

    def registry_has(self, key):
        code, _ = self.wine("reg", "query", key)
        return code == 0

    def note(self, text):
        with open(os.path.join(self.artefacts, "notes.txt"), "a") as stream:
            stream.write(f"{time.strftime('%H:%M:%S')} {text}\n")

    # Prefix set-up -------------------------------------------------------------------------------------------------
    def install_system_dll(self, path, name):
        target = os.path.join(self.prefix, "drive_c", "windows", "system32", name.lower())
        if os.path.lexists(target):
            os.unlink(target)  # never write through a link shared with the template
        shutil.copyfile(path, target)
        base = os.path.splitext(name.lower())[0]
        self.overrides = ";".join(filter(None, [self.overrides, f"{base}=n"]))
        self.env = wine_environment(self.prefix, self.display, self.overrides)

    def use_d3d8_standin(self, reset_ms=0, strict=False):
        """Runs the saver from C:\\e2e beside the watching stand-in d3d8.dll (tests/e2e/helpers/d3d8_standin_win.cpp)
        and a copy of the system's Direct3D 8 as realdx8.dll: every Present and Reset is counted into the record file
        (read with standin_records()), and with reset_ms > 0 a device reset is asked for every reset_ms ms. With
        strict, pure devices refuse the Get calls Windows refuses there, and broken runtime rules are noted
        (standin_report())."""
        folder = os.path.join(self.prefix, "drive_c", "e2e")
        os.makedirs(folder, exist_ok=True)
        shutil.copyfile(self.saver, os.path.join(folder, "lumiflare.scr"))
        shutil.copyfile(os.path.join(self.standins, "d3d8_watch", "d3d8.dll"), os.path.join(folder, "d3d8.dll"))
        shutil.copyfile(os.path.join(self.prefix, "drive_c", "windows", "system32", "d3d8.dll"),
                        os.path.join(folder, "realdx8.dll"))
        self.saver = os.path.join(folder, "lumiflare.scr")
        self.record = os.path.join(self.artefacts, "d3d8-record.txt")
        self.overrides = ";".join(filter(None, [self.overrides, "d3d8=n,b"]))
        self.env = wine_environment(self.prefix, self.display, self.overrides)
        self.env["LUMIFLARE_E2E_RECORD"] = self.record
        self.env["LUMIFLARE_E2E_RESET_MS"] = str(reset_ms)
        self.env["LUMIFLARE_E2E_STRICT"] = "1" if strict else "0"

    def standin_records(self):
        """The stand-in's counts lines as dicts: t (seconds since Direct3DCreate8), presents, resets, failed_resets,
        refused, misuse, cube_face_draws (draws into cube faces), cube_draws (other draws with a cube bound)."""
        if not os.path.exists(self.record):
            return []
        with open(self.record) as stream:
            return [{key: float(value) for key, value in re.findall(r"(\w+)=([\d.]+)", line)} for line in stream
                    if line.startswith("t=")]

    def standin_report(self):
        """What the strict stand-in saw: {"devices": [dicts of n, adapter, type, behavior, pure, caps_pure,
        caps_hwtl], "refused": ["n=1 GetViewport", ...], "misuse": ["n=1 ...", ...]}."""
        report = {"devices": [], "refused": [], "misuse": []}
        if os.path.exists(self.record):
            with open(self.record) as stream:
                for line in stream:
                    kind, _, rest = line.rstrip("\n").partition(" ")
                    if kind == "device":
                        report["devices"].append({k: int(v, 0) for k, v in re.findall(r"(\w+)=(\S+)", rest)})
                    elif kind in ("refused", "misuse"):
                        report[kind].append(rest)
        return report

    def standin_start_delay(self):
        """Seconds from the saver's process start to its Direct3DCreate8, or None before it."""
        if not os.path.exists(self.record):
            return None
        with open(self.record) as stream:
            match = re.search(r"created since_start=([\d.]+)", stream.read())
        return float(match.group(1)) if match else None

    def use_d3d8_creation_standin(self, mode):
        """Installs the stand-in d3d8.dll of the device-creation cases (tests/e2e/helpers/d3d8_error_standin_win.cpp)
        as the system's, with the system's own kept beside it as realdx8.dll; returns the saver's environment for
        `mode` ("no-device", "create-fails", "no-direct3d", "pass", "fail-first:ADAPTER", "fail-all:ADAPTER").
        creation_records() reads the device creations it recorded."""
        path = os.path.join(self.standins, "d3d8_error", "d3d8.dll")
        check(os.path.isfile(path), f"no stand-in at {path}")
        system = os.path.join(self.prefix, "drive_c", "windows", "system32")
        shutil.copyfile(os.path.join(system, "d3d8.dll"), os.path.join(system, "realdx8.dll"))
        self.install_system_dll(path, "d3d8.dll")
        self.creation_record = os.path.join(self.artefacts, "d3d8-creations.txt")
        return dict(self.env, LUMIFLARE_STANDIN_D3D8=mode, LUMIFLARE_STANDIN_RECORD=self.creation_record)

    def creation_records(self):
        """The creation stand-in's CreateDevice calls as dicts: adapter, rect (its monitor), window, windowed,
        width, height, format, behavior, result (0 for success)."""
        if not os.path.exists(self.creation_record):
            return []
        with open(self.creation_record) as stream:
            return [parse_probe_line(line) for line in stream if line.startswith("create ")]

    def set_windows_version(self, version):
        code, output = self.wine("reg", "add", r"HKCU\Software\Wine", "/v", "Version", "/t", "REG_SZ", "/d", version,
                                 "/f")
        check(code == 0, f"could not set the Windows version {version}: {output}")

    def close(self, passed):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
        subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        for process in self.processes:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        stop_server(self.xvfb)
        if passed:
            shutil.rmtree(self.prefix, ignore_errors=True)


def wait_until(function, seconds, interval=0.2):
    """Calls function until it returns something truthy or `seconds` pass; returns the last result."""
    deadline = time.monotonic() + seconds
    while True:
        result = function()
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(interval)


# Checks shared by the cases: the scene's display, the end of the saver ------------------------------------------------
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


def expect_end_within(session, saver, seconds, how):
    """The saver ends with exit code 0 within `seconds` of the call (`how` names the input, for the messages)."""
    started = time.monotonic()
    code = session.wait_exit(saver, seconds + 2)
    took = time.monotonic() - started
    check(code is not None, f"{how} did not end the saver")
    check(code == 0, f"{how}: exit code {code}, expected 0")
    session.note(f"{how}: ended after {took:.2f} s")
    check(took <= seconds, f"{how}: the saver took {took:.2f} s to end, more than {seconds} s")


def parse_probe_line(line):
    kind, _, rest = line.partition(" ")
    entry = {"kind": kind}
    for key, value in re.findall(r'(\w+)=("[^"]*"|\S+)', rest):
        if value.startswith('"'):
            entry["class_" if key == "class" else key] = value[1:-1]
        elif key in ("rect", "client"):
            entry[key] = tuple(int(v) for v in value.split(","))
        else:
            entry[key] = int(value, 0)
    return entry


def clone_prefix(template, clone):
    """Hard-links the template's files (Wine only reads them) and copies what a run writes: the registry files."""
    check(os.path.isfile(os.path.join(template, "system.reg")), f"no template prefix at {template} (e2e.template)")
    shutil.rmtree(clone, ignore_errors=True)
    os.makedirs(os.path.dirname(clone), exist_ok=True)
    subprocess.run(["cp", "-al", template, clone], check=True, timeout=120)
    for name in os.listdir(clone):
        if name.endswith(".reg"):
            path = os.path.join(clone, name)
            os.unlink(path)
            shutil.copyfile(os.path.join(template, name), path)
    for ini in ("win.ini", "system.ini"):
        path = os.path.join(clone, "drive_c", "windows", ini)
        if os.path.exists(path):
            os.unlink(path)
            shutil.copyfile(os.path.join(template, "drive_c", "windows", ini), path)


# Names the settings make_template writes: a template made before they changed (an older build tree) is made again.
TEMPLATE_SETTINGS = "managed-frames=N csmt=0"


def make_template():
    template = template_dir()
    stamp = os.path.join(template, "lumiflare-template-settings")
    if os.path.isfile(os.path.join(template, "system.reg")) and os.path.isfile(stamp):
        with open(stamp, encoding="utf-8") as stamp_file:
            if stamp_file.read().strip() == TEMPLATE_SETTINGS:
                return 0
    shutil.rmtree(template, ignore_errors=True)
    os.makedirs(os.path.dirname(template), exist_ok=True)
    xvfb, display = start_xvfb(((1024, 768),), False)
    try:
        env = wine_environment(template, display)
        subprocess.run(["wineboot", "--init"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=240)
        # Wine draws the window frames itself (there is no window manager on the Xvfb): captions and close
        # buttons show in the screenshots and take clicks.
        subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/t", "REG_SZ",
                        "/d", "N", "/f"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)
        # Direct3D's command-stream thread off: with one device per monitor, the threads of two devices deadlock in
        # Mesa's software driver; it also costs about 30% less CPU per frame at the same rate.
        subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\Direct3D", "/v", "csmt", "/t", "REG_DWORD",
                        "/d", "0", "/f"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)
        subprocess.run(["wineserver", "-w"], env=env, timeout=240)
    finally:
        xvfb.kill()
        xvfb.wait(timeout=10)
    if not os.path.isfile(os.path.join(template, "system.reg")):
        return 1
    with open(stamp, "w", encoding="utf-8") as stamp_file:
        stamp_file.write(TEMPLATE_SETTINGS + "\n")
    return 0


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--case")
    parser.add_argument("--make-template", action="store_true")
    arguments = parser.parse_args()
    if arguments.make_template:
        return make_template()
    if arguments.list:
        for name, (_, timeout, label, *_) in _cases.items():
            print(f"{name} {timeout} {label}")
        return 0
    if arguments.case not in _cases:
        print(f"unknown case {arguments.case}; cases: {', '.join(_cases)}")
        return 2
    function, _, _, screens, xinerama, two_monitors = _cases[arguments.case]
    group = os.path.basename(sys.argv[0]).replace("_cases.py", "")
    try:
        session = Session(f"{group}.{arguments.case}", screens=screens, xinerama=xinerama, two_monitors=two_monitors)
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


if __name__ == "__main__":
    sys.exit(main())
