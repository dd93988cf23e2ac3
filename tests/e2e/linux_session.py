#!/usr/bin/env python3
"""The session of the Linux hack's end-to-end cases: the native `lumiflare` on the case's private Xvfb (Mesa's
llvmpipe draws: Xvfb has no direct rendering), plain X windows made for it to draw into, and what X reports of them.

  start_hack(*options, env=None)    the hack as a Popen, its output in hack.log in the artefacts
  open_window(width, height, kind)  a TestWindow (tests/e2e/helpers/x11_test_window.c) mapped at (0, 0); kind "argb",
                                    "visual-without-gl" or "input-only" picks its visual or class
  resizing_on_listen(env, window, size)  env plus the preload that resizes window just as the hack starts listening
                                    to it (tests/e2e/helpers/x11_resize_on_listen.c)
  window_named(title, seconds)      the geometry (id, left, top, right, bottom) of a viewable window with that title
  ask_to_close(window_id)           WM_DELETE_WINDOW to a window, as a window manager sends on its close button
  counting_frames()                 an environment for start_hack that counts the frames the hack puts on its window
                                    (tests/e2e/helpers/x11_frame_counter.c); frames_put() reads the count

Environment (set by cmake/native/linux_e2e.cmake): LUMIFLARE_LINUX_HACK (the program), LUMIFLARE_E2E_BIN (the
helpers), LUMIFLARE_E2E_WORK (artefacts); LUMIFLARE_SANITIZED=1 with a hack built with the sanitizers: the hacks
still running at the end of a case are then ended by SIGTERM (so that LeakSanitizer looks at their exit), and a
sanitizer report in any hack's output fails the case; LUMIFLARE_HACK_PRELOAD: libraries preloaded into the hack
only (before any a case preloads).
"""
import os
import pwd
import re
import select
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from display import CaseFailure, DisplaySession, Skip, check, wait_until, work_dir  # noqa: E402

LABEL = "linux-e2e"  # the ctest label of these cases (scripts/test runs them as a suite of their own)


MACHINE_LOCK = "/tmp/lumiflare-machine.lock"  # held by whatever changes the machine (users, packages)


def unprivileged_user(name, purpose):
    """The user to run `purpose` (XScreenSaver, sway: they refuse root) as: (name, uid, gid, command prefix). As root,
    the system user `name`, made once (useradd, under the machine's lock) and run through setpriv; as anyone else,
    that user. Skips where none can be had."""
    if os.geteuid() != 0:
        entry = pwd.getpwuid(os.geteuid())
        return entry.pw_name, entry.pw_uid, entry.pw_gid, ()
    for tool in ("useradd", "setpriv", "flock"):
        if shutil.which(tool) is None:
            raise Skip(f"running as root without {tool}: no unprivileged user for {purpose}")
    try:
        pwd.getpwnam(name)
    except KeyError:
        made = subprocess.run(["flock", MACHINE_LOCK, "useradd", "--system", "--user-group", "--no-create-home",
                               "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin", name],
                              capture_output=True, text=True, timeout=120)
        # Another case may have made it meanwhile (exit 9: the user exists).
        if made.returncode not in (0, 9):
            raise Skip(f"could not create the user {name} for {purpose}: {made.stderr.strip()}")
    entry = pwd.getpwnam(name)
    return name, entry.pw_uid, entry.pw_gid, ("setpriv", f"--reuid={entry.pw_uid}", f"--regid={entry.pw_gid}",
                                              "--init-groups", "--")


def processes_running(program):
    """Pids of the processes whose first argument is `program` (a path), such as a hack another program started."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as stream:
                arguments = stream.read().split(b"\0")
        except OSError:
            continue
        if arguments and arguments[0] == program.encode():
            found.append(int(pid))
    return found


def hack_path():
    return os.environ.get("LUMIFLARE_LINUX_HACK") or os.path.join(work_dir(), "..", "lumiflare")


def require_native_hack():
    """For the suites of another build that compare with the hack: a skip when the native build has not made it."""
    if not os.access(hack_path(), os.X_OK):
        raise Skip(f"no native lumiflare at {hack_path()}: build the native configuration first")


class TestWindow:
    """A window of x11_test_window, resized and destroyed on request through its stdin."""

    def __init__(self, session, width, height, kind=None):
        kind_option = [f"--{kind}"] if kind else []
        self.process = subprocess.Popen([os.path.join(session.bin, "x11_test_window"), *kind_option, str(width),
                                         str(height)],
                                        env=session.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, bufsize=1)
        session.processes.append(self.process)
        reply = self._reply("window=")
        self.id = int(reply.split("=", 1)[1])
        self.size = (width, height)

    def _reply(self, prefix, seconds=10):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.process.stdout], [], [], max(deadline - time.monotonic(), 0))
            if not ready:
                break
            line = self.process.stdout.readline()
            if line == "":
                break
            if line.startswith(prefix):
                return line.strip()
        raise AssertionError(f"x11_test_window: no '{prefix}' reply within {seconds} s")

    def resize(self, width, height):
        self.process.stdin.write(f"resize {width} {height}\n")
        self._reply("resized")
        self.size = (width, height)

    def unmap(self):
        self.process.stdin.write("unmap\n")
        self._reply("unmapped")

    def map(self):
        self.process.stdin.write("map\n")
        self._reply("mapped")

    def alpha_below_opaque(self):
        """(pixels with an alpha below 255, all pixels) of an ARGB window as read back now."""
        self.process.stdin.write("alpha\n")
        reply = self._reply("alpha")
        match = re.match(r"alpha below=(\d+) of=(\d+)$", reply)
        check(match is not None, f"x11_test_window could not read the window back: {reply}")
        return int(match.group(1)), int(match.group(2))

    def destroy(self):
        self.process.stdin.write("destroy\n")
        self._reply("destroyed")

    @property
    def rect(self):
        return (0, 0, *self.size)


class LinuxSession(DisplaySession):
    def __init__(self, name, screens=((1024, 768),), xinerama=False):
        self.hack = hack_path()
        self.bin = os.environ.get("LUMIFLARE_E2E_BIN", os.path.join(work_dir(), "bin"))
        self.hack_logs = set()
        super().__init__(name, screens, xinerama)

    def start_hack(self, *options, env=None, label="hack"):
        check(os.access(self.hack, os.X_OK), f"no Linux hack at {self.hack} (LUMIFLARE_LINUX_HACK)")
        self.note(f"lumiflare {' '.join(options) or '(no option)'}")
        log = open(os.path.join(self.artefacts, f"{label}.log"), "ab")
        env = dict(env or self.env)
        if os.environ.get("LUMIFLARE_HACK_PRELOAD"):
            env["LD_PRELOAD"] = " ".join(filter(None, (os.environ["LUMIFLARE_HACK_PRELOAD"], env.get("LD_PRELOAD"))))
        process = subprocess.Popen([self.hack, *options], env=env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT)
        self.processes.append(process)
        self.hack_logs.add(log.name)
        return process

    def open_window(self, width, height, kind=None):
        return TestWindow(self, width, height, kind)

    def resizing_on_listen(self, env, window, size):
        preload = os.path.join(self.bin, "x11_resize_on_listen.so")
        return dict(env, LD_PRELOAD=preload, LUMIFLARE_RESIZE_ON_LISTEN=f"{window.id} {size[0]}x{size[1]}")

    def hack_output(self, label="hack"):
        with open(os.path.join(self.artefacts, f"{label}.log"), errors="replace") as stream:
            return stream.read()

    def close(self, passed):
        """As DisplaySession's; with a sanitized hack, first a clean end of each hack still running and a look at
        every hack's output for a sanitizer's report (raised as the case's failure)."""
        sanitized = os.environ.get("LUMIFLARE_SANITIZED") == "1"
        if sanitized:
            for process in self.processes:
                if process.poll() is None and process.args[0] == self.hack:
                    process.terminate()
            for process in self.processes:
                if process.args[0] == self.hack:
                    self.wait_exit(process, 20)
        super().close(passed)
        if sanitized:
            for path in sorted(self.hack_logs):
                with open(path, errors="replace") as stream:
                    text = stream.read()
                report = re.search(r"^.*(ERROR: (Address|Leak)Sanitizer|runtime error:).*$", text, re.MULTILINE)
                if report:
                    raise CaseFailure(f"a sanitizer report in {path}: {report.group(0)}")

    def window_named(self, title, seconds=20):
        """(id, left, top, right, bottom) of the first viewable window titled `title` (exactly) within `seconds`."""
        def found():
            listed = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$"],
                                    env=self.env, capture_output=True, text=True, timeout=20).stdout.split()
            for window_id in listed:
                geometry = self.geometry(int(window_id))
                if geometry is not None:
                    return geometry
            return None

        geometry = wait_until(found, seconds, interval=0.3)
        check(geometry is not None, f"no viewable window titled {title!r} within {seconds} s ({self.server_state()})")
        return geometry

    def geometry(self, window_id):
        """(id, left, top, right, bottom) of a viewable window on the screen, or None."""
        output = subprocess.run(["xwininfo", "-id", str(window_id)], env=self.env, capture_output=True, text=True,
                                timeout=20).stdout
        fields = dict(re.findall(r"^\s*([A-Za-z -]+):\s*(\S+)", output, re.MULTILINE))
        if fields.get("Map State") != "IsViewable":
            return None
        left, top = int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"])
        return (window_id, left, top, left + int(fields["Width"]), top + int(fields["Height"]))

    def server_state(self):
        """Whether the case's X server still runs, for failure messages (a machine shared with other work)."""
        code = self.xvfb.poll()
        return "the X server runs" if code is None else f"the X server has exited with {code}"

    def counting_frames(self):
        self.frame_record = os.path.join(self.artefacts, "frames.txt")
        return dict(self.env, LD_PRELOAD=os.path.join(self.bin, "x11_frame_counter.so"),
                    LUMIFLARE_FRAME_RECORD=self.frame_record)

    def frames_put(self):
        """Frames put on the window so far, as last recorded (the record is rewritten at most every 0.2 s, and only
        when a frame is put), or None before the first."""
        try:
            with open(self.frame_record) as stream:
                match = re.match(r"frames=(\d+)", stream.read())
        except OSError:
            return None
        return int(match.group(1)) if match else None

    def ask_to_close(self, window_id, message_type="WM_PROTOCOLS"):
        subprocess.run([os.path.join(self.bin, "x11_test_window"), "--close", str(window_id), message_type],
                       env=self.env, check=True, timeout=20)
