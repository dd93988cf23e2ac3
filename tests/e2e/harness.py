#!/usr/bin/env python3
"""End-to-end harness: drives the real lumiflare.scr under Wine on a private X server, as a user's system would.

Writing cases. A file tests/e2e/<group>_cases.py imports this module, defines functions decorated with
@case(timeout=SECONDS, label="e2e") that take a Session, and ends with `main()`; named in the list of case files in
cmake/windows/e2e.cmake, each of its cases becomes the ctest test e2e.<group>.<function name> (`<file> --list` prints
them), run as `<file> --case NAME`.
A case passes by returning, fails by raising (check() raises CaseFailure with a message), and is skipped (exit 77)
by raising Skip. Each case is bounded: every wait below has a timeout, and ctest's TIMEOUT is the case's.

A Session (one per case) owns:
  - a private X server: an Xvfb (`screens`, optionally +xinerama), or with two_monitors=True Xorg's dummy driver
    showing two 800 x 600 monitors side by side (tests/e2e/x11/two-monitors.conf; only as root, as Xorg takes a
    configuration file from no one else, so the case skips otherwise; its log is xorg.log in the artefacts); and a
    private Wine prefix cloned from the template prefix that the fixture test e2e.template makes once
    (`harness.py --make-template`; Wine draws the window frames itself there, as no window manager runs); the clone
    is removed after a pass;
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
What needs no Wine (the display, pictures, input, waits, picture checks, the case runner) is in display.py.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from display import (SKIP_CODE, CaseFailure, DisplaySession, Picture, Skip, case, check,  # noqa: E402,F401
                     check_display, display_picture, end_processes, expect_end_within, register_case,
                     require_two_monitor_server, run_cases, start_xvfb, wait_until, work_dir)

SAVER_CLASS = "D3DSaverWndClass"
DISPLAY_NAME = "Lumiflare Screensaver (Demo Version)"
# The per-screen record of a fallback mode, "Screen N" for the N-th monitor.
SCREEN_RECORD_KEY = r"HKCU\Software\Varnok\Lumiflare Demo\Screen {}"
# The monitors of the two-monitor server (start_two_monitor_xorg in display.py), left to right.
TWO_MONITORS = ((0, 0, 800, 600), (800, 0, 1600, 600))

WM_CLOSE = 0x0010
WM_SYSCOMMAND = 0x0112
SC_CLOSE = 0xF060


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


class Session(DisplaySession):
    def __init__(self, name, screens=((1024, 768),), xinerama=False, two_monitors=False):
        self.prefix = os.path.join(work_dir(), "prefixes", name)
        self.saver = os.environ.get("LUMIFLARE_SAVER", "lumiflare.scr")
        self.bin = os.environ.get("LUMIFLARE_E2E_BIN", os.path.join(work_dir(), "bin"))
        self.standins = os.environ.get("LUMIFLARE_E2E_STANDINS", os.path.join(work_dir(), "standins"))
        self.overrides = ""
        if two_monitors:
            require_two_monitor_server()  # before the prefix, so that a skipped case leaves nothing behind
        # The prefix before the display: without a template nothing is left running.
        clone_prefix(template_dir(), self.prefix)
        # The X server: a private Xvfb, or with two_monitors Xorg's two monitors side by side (`screens` unused).
        super().__init__(name, screens, xinerama, two_monitors)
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

    def registry_has(self, key):
        code, _ = self.wine("reg", "query", key)
        return code == 0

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
        end_processes(self.processes)  # before Wine's server goes
        subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        super().close(passed)
        if passed:
            shutil.rmtree(self.prefix, ignore_errors=True)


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


def main():
    if sys.argv[1:] == ["--make-template"]:
        return make_template()
    return run_cases(Session)


if __name__ == "__main__":
    sys.exit(main())
