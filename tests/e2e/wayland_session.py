#!/usr/bin/env python3
"""The session of the Wayland client's end-to-end cases: a real headless sway (Debian 12's sway 1.7 on wlroots'
headless backend, pixman rendering, no input devices) of its own per case, `lumiflare` drawing there with Mesa's
EGL on llvmpipe, grim's pictures of the outputs, wtype's keys and a virtual pointer of the cases' own
(tests/e2e/helpers/wayland_virtual_pointer.c). The case's Xvfb (DisplaySession's) is there too, for the X11 hack.

sway refuses to run as root. Run as root (as CI does), the session makes an unprivileged user of its own (useradd,
once, under the machine's lock) and runs sway, the client and the tools as that user through setpriv, with a home
folder of its own holding copies of the program and the helpers (the build tree need not be readable by that
user) and a private XDG_RUNTIME_DIR. Run by any other user, it runs them as that user.

  start_client(*options)        lumiflare on the compositor, its output in <label>.log
  grab(output=None)             a Picture of one output (grim -o) or of the whole layout
  keyboard()                    a VirtualKeyboard: press(key) presses and releases a key by its keysym name
  swaymsg(*arguments)           swaymsg's output as JSON (sway's IPC)
  window(app_id)                the tree node of a window with that app id, or None
  pointer()                     a VirtualPointer: motion(dx, dy) and click(), each answered once sway handled it

A seat without devices gains a keyboard or a pointer only when a virtual one is made, and a client can only bind
it once told so: input sent by a device made at that moment races the client's binding. The cases make their
keyboard and pointer before the client starts, and keep them for the whole case.
  test_window(w, h, colour)     a plain window of one colour (tests/e2e/helpers/wayland_test_window.c)
  kill_compositor()             SIGKILL to sway
"""
import glob
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from display import Picture, Skip, check, end_processes, wait_until  # noqa: E402
from linux_session import LinuxSession, processes_running, unprivileged_user  # noqa: E402

LABEL = "wayland-e2e"  # the ctest label of these cases (scripts/test runs them as a suite of their own)
USER = "lumiflare-wayland"

# sway's settings for the cases: windows without borders or gaps (a tiled window is the output's size), the cases'
# own plain window floating at the size it asks for, no Xwayland, the outputs at the case's size.
SWAY_CONFIG = """\
xwayland disable
default_border none
default_floating_border none
gaps inner 0
focus_follows_mouse no
for_window [app_id="lumiflare-test-window"] floating enable
output * resolution {width}x{height}
"""


class VirtualPointer:
    def __init__(self, session):
        self.process = session.as_user(os.path.join(session.home, "wayland_virtual_pointer"), label="pointer",
                                       pipe=True)
        self._reply("ready")
        listed = wait_until(lambda: any(i.get("type") == "pointer" for i in session.swaymsg("-t", "get_inputs")), 10)
        check(listed, "sway does not list the virtual pointer")

    def _reply(self, expected, seconds=10):
        ready, _, _ = select.select([self.process.stdout], [], [], seconds)
        line = self.process.stdout.readline().strip() if ready else ""
        check(line == expected, f"the virtual pointer answered {line!r}, not {expected!r}")

    def motion(self, dx, dy):
        self.process.stdin.write(f"motion {dx} {dy}\n")
        self.process.stdin.flush()
        self._reply("moved")

    def click(self):
        self.process.stdin.write("click\n")
        self.process.stdin.flush()
        self._reply("clicked")


class VirtualKeyboard:
    """The seat's keyboard for a case: a wtype that waits on its input, never typing, holds the seat's keyboard
    capability for the whole case; each key is then typed by a wtype of its own (`wtype -k`), which the client
    reads through the keyboard it bound once (the seat sends it that wtype's keymap first)."""

    def __init__(self, session):
        self.holder = session.as_user("wtype", "-", label="keyboard", pipe=True)
        self.session = session
        listed = wait_until(lambda: any(i.get("type") == "keyboard" for i in session.swaymsg("-t", "get_inputs")), 10)
        check(listed, "sway does not list wtype's virtual keyboard")

    def press(self, key):
        """Presses and releases the key of this keysym name (q, Escape, F12, ...)."""
        done = self.session.run_user("wtype", "-k", key)
        check(done.returncode == 0, f"wtype -k {key} failed: {done.stderr.strip()}")


class TestWindow:
    def __init__(self, session, width, height, colour):
        self.process = session.as_user(os.path.join(session.home, "wayland_test_window"), str(width), str(height),
                                       colour, label="test_window", pipe=True)
        ready, _, _ = select.select([self.process.stdout], [], [], 10)
        line = self.process.stdout.readline().split() if ready else []
        check(line[:1] == ["configured"], f"the test window did not show within 10 s ({line})")
        self.size = (int(line[1]), int(line[2]))


class HeadlessSway:
    """A headless sway of its own, as the unprivileged user, in a home folder of its own holding copies of the
    programs it is to run (`programs`: paths, copied under their names). Also what scripts/run --wayland and
    scripts/bench use (see main below)."""

    def __init__(self, size, logs, programs=(), outputs=1, config_extra=""):
        for tool in ("sway", "swaymsg", "grim"):
            if shutil.which(tool) is None:
                raise Skip(f"no {tool}: a headless sway needs sway and grim")
        self.user, self.uid, self.gid, self.run_as_user = unprivileged_user(USER, "sway")
        self.size, self.logs, self.processes = size, logs, []
        self.home = tempfile.mkdtemp(prefix="lumiflare-wayland-")
        self.runtime = os.path.join(self.home, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.copies = {}
        for path in programs:
            self.copies[os.path.basename(path)] = os.path.join(self.home, os.path.basename(path))
            shutil.copy2(path, self.copies[os.path.basename(path)])
        config = os.path.join(self.home, "sway.config")
        with open(config, "w") as stream:
            stream.write(SWAY_CONFIG.format(width=size[0], height=size[1]) + config_extra)
        os.chmod(self.home, 0o755)
        for path in (self.home, self.runtime, config, *self.copies.values()):
            os.chown(path, self.uid, self.gid)
        self.user_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "USER": self.user,
                         "LOGNAME": self.user, "XDG_RUNTIME_DIR": self.runtime}
        sway_env = dict(self.user_env, WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1",
                        WLR_HEADLESS_OUTPUTS=str(outputs))
        self.sway = self.as_user("sway", "--config", config, env=sway_env, label="sway")
        sockets = wait_until(lambda: self._sockets(), 20)
        check(sockets, f"sway made no Wayland and IPC socket within 20 s (see sway.log; {self.sway.poll()})")
        self.user_env["WAYLAND_DISPLAY"], self.user_env["SWAYSOCK"] = sockets
        ready = wait_until(lambda: len(self.output_names()) >= outputs, 20)
        check(ready, "sway's outputs did not show within 20 s")

    def stop(self):
        end_processes(self.processes)
        shutil.rmtree(self.home, ignore_errors=True)

    def _sockets(self):
        wayland = [p for p in glob.glob(os.path.join(self.runtime, "wayland-*")) if not p.endswith(".lock")]
        ipc = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
        return (os.path.basename(wayland[0]), ipc[0]) if wayland and ipc else None

    def as_user(self, *command, env=None, label, pipe=False):
        log = open(os.path.join(self.logs, f"{label}.log"), "ab")
        process = subprocess.Popen([*self.run_as_user, *command], env=env or self.user_env, cwd=self.home,
                                   stdin=subprocess.PIPE if pipe else subprocess.DEVNULL,
                                   stdout=subprocess.PIPE if pipe else log, stderr=log, text=pipe or None)
        self.processes.append(process)
        return process

    def run_user(self, *command, timeout=30):
        return subprocess.run([*self.run_as_user, *command], env=self.user_env, cwd=self.home, capture_output=True,
                              text=True, timeout=timeout)

    # The compositor ------------------------------------------------------------------------------------------------
    def swaymsg(self, *arguments):
        done = self.run_user("swaymsg", "--raw", *arguments)
        check(done.returncode == 0, f"swaymsg {' '.join(arguments)} failed: {done.stderr.strip()}")
        return json.loads(done.stdout) if done.stdout.strip() else None

    def output_names(self):
        done = self.run_user("swaymsg", "--raw", "-t", "get_outputs")
        return [o["name"] for o in json.loads(done.stdout)] if done.returncode == 0 else []

    def window(self, app_id):
        """The tree node of a window with this app id, or None."""
        def nodes(node):
            yield node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                yield from nodes(child)
        return next((n for n in nodes(self.swaymsg("-t", "get_tree")) if n.get("app_id") == app_id), None)

    def kill_compositor(self):
        os.kill(self.sway.pid, signal.SIGKILL)

    def grab_to(self, path, output=None):
        """grim's picture of one output, or of the whole layout, written to path (grim writes as the user into its
        home; the picture is moved)."""
        shot = os.path.join(self.home, "grim.png")
        done = self.run_user("grim", *(["-o", output] if output else []), shot)
        check(done.returncode == 0, f"grim failed: {done.stderr.strip()}")
        shutil.move(shot, path)
        os.chown(path, os.getuid(), os.getgid())
        return path


class WaylandSession(LinuxSession):
    """A case's session: its Xvfb (for the X11 hack) and a headless sway of its own, which it forwards to."""

    def __init__(self, name, screens=((1024, 768),), xinerama=False):
        if shutil.which("wtype") is None:
            raise Skip("no wtype: the Wayland cases type through it")
        super().__init__(name, screens, xinerama)
        self.size = screens[0]
        try:
            self.compositor = HeadlessSway(self.size, self.artefacts, [self.hack] + [
                os.path.join(self.bin, helper) for helper in ("wayland_virtual_pointer", "wayland_test_window")])
        except BaseException:
            super().close(False)
            raise
        self.processes.extend(self.compositor.processes)
        self.program = self.compositor.copies[os.path.basename(self.hack)]
        self.home, self.runtime, self.user_env = self.compositor.home, self.compositor.runtime, self.compositor.user_env
        self.note(f"sway on {self.user_env['WAYLAND_DISPLAY']}, outputs {self.output_names()}")

    def __getattr__(self, name):  # the compositor's tools: swaymsg, window, output_names, run_user, kill_compositor
        compositor = self.__dict__.get("compositor")
        if compositor is None:
            raise AttributeError(name)
        return getattr(compositor, name)

    def as_user(self, *command, **options):
        process = self.compositor.as_user(*command, **options)
        self.processes.append(process)
        return process

    def start_client(self, *options, label="client"):
        self.note(f"lumiflare {' '.join(options) or '(no option)'} on Wayland")
        return self.as_user(self.program, *options, label=label)

    def client_output(self, label="client"):
        return self.hack_output(label)

    # Input and pictures --------------------------------------------------------------------------------------------
    def keyboard(self):
        return VirtualKeyboard(self)

    def find_program_processes(self):
        """Pids of processes running the session's copy of the program (started by another program, say)."""
        return processes_running(self.program)

    def pointer(self):
        return VirtualPointer(self)

    def test_window(self, width, height, colour):
        return TestWindow(self, width, height, colour)

    def grab(self, output=None, label="grim"):
        self.screenshots += 1
        name = f"{self.screenshots:02d}-{label}{'-' + output if output else ''}.png"
        return Picture.load(self.compositor.grab_to(os.path.join(self.artefacts, name), output))

    # display.check_display and display_picture take their pictures through these.
    def screenshot(self, label):
        return self.grab(getattr(self, "judged_output", None), label)

    def screenshot_scratch(self):
        return self.grab(getattr(self, "judged_output", None), "scratch")

    def close(self, passed):
        super().close(passed)
        self.compositor.stop()


def main():
    """scripts/run --wayland without a compositor, scripts/bench: a headless sway of WIDTHxHEIGHT running the
    program (copied for the user) with its arguments; with --shot, a picture of the output after --seconds, then
    the program is ended. Prints the program's exit status, or the picture's path."""
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("--size", default="1024x768")
    parser.add_argument("--seconds", type=float, default=6.0)
    parser.add_argument("--shot")
    parser.add_argument("program", nargs=argparse.REMAINDER)
    arguments = parser.parse_args()
    program = [a for a in arguments.program if a != "--"]
    size = tuple(int(side) for side in arguments.size.split("x")[:2])  # also "1024x768x24", as the X11 runs take
    logs = tempfile.mkdtemp(prefix="lumiflare-wayland-logs-")
    sway = HeadlessSway(size, logs, [program[0]])
    try:
        client = sway.as_user(sway.copies[os.path.basename(program[0])], *program[1:], label="client")
        if arguments.shot:
            time.sleep(arguments.seconds)
            check(client.poll() is None, f"the program ended early ({client.poll()}): see {logs}/client.log")
            sway.grab_to(arguments.shot)
            print(f"screenshot: {arguments.shot}")
            return 0
        return client.wait()
    finally:
        sway.stop()
        shutil.rmtree(logs, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
