#!/usr/bin/env python3
"""A real client: Debian's XScreenSaver 6 runs the hack from a programs entry "lumiflare --root" when told to
activate (xscreensaver-command -activate), the screen shows the display, and deactivating ends the hack.

XScreenSaver refuses to launch hacks as root. Run as root (as CI does), the case makes an unprivileged user of its
own (useradd, once) and runs the Xvfb, xscreensaver and xscreensaver-command as that user through setpriv, with a
home folder of its own holding the settings file and a copy of the hack (the build tree need not be readable by that
user). Run by any other user, it runs them as that user, with a private home folder so the user's own settings are
neither read nor changed."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from display import case, check, check_display, run_cases, wait_until  # noqa: E402
from linux_session import LABEL, LinuxSession, processes_running, unprivileged_user  # noqa: E402

USER = "lumiflare-e2e"
SCREEN = (0, 0, 1024, 768)

# The settings: only our hack, never started by the idle timer (an hour), no splash, fade or lock.
SETTINGS = """\
timeout:	1:00:00
cycle:		0
lock:		False
splash:		False
fade:		False
unfade:		False
dpmsEnabled:	False
mode:		one
selected:	0
programs:	"Lumiflare"	{hack} --root	\\n
"""


class XScreenSaverSession(LinuxSession):
    def __init__(self, name, screens=((1024, 768),), xinerama=False):
        self.user, uid, gid, self.run_as = unprivileged_user(USER, "XScreenSaver")
        self.home = tempfile.mkdtemp(prefix="lumiflare-xscreensaver-")
        try:
            hack = os.path.join(self.home, "lumiflare")
            super().__init__(name, screens, xinerama)
            shutil.copy2(self.hack, hack)
            with open(os.path.join(self.home, ".xscreensaver"), "w") as stream:
                stream.write(SETTINGS.format(hack=hack))
            os.chmod(self.home, 0o755)
            for path in (self.home, hack, os.path.join(self.home, ".xscreensaver")):
                os.chown(path, uid, gid)
        except BaseException:
            shutil.rmtree(self.home, ignore_errors=True)
            raise
        self.hack = hack
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "USER": self.user,
                    "LOGNAME": self.user, "DISPLAY": self.display}

    def as_user(self, *command, label):
        log = open(os.path.join(self.artefacts, f"{label}.log"), "ab")
        process = subprocess.Popen([*self.run_as, *command], env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, cwd=self.home)
        self.processes.append(process)
        return process

    def command(self, *arguments, seconds=20):
        """xscreensaver-command as the user; its exit code."""
        process = self.as_user("xscreensaver-command", *arguments, label="xscreensaver-command")
        code = self.wait_exit(process, seconds)
        self.note(f"xscreensaver-command {' '.join(arguments)}: {code}")
        return code

    def hack_processes(self):
        """Pids of processes running our copy of the hack."""
        return processes_running(self.hack)

    def close(self, passed):
        if self.processes:
            self.command("-exit", seconds=10)
        super().close(passed)
        shutil.rmtree(self.home, ignore_errors=True)


@case(timeout=150, label=LABEL)
def xscreensaver_activates_the_hack_on_the_screen(session):
    session.as_user("xscreensaver", "-no-splash", "-verbose", label="xscreensaver")
    running = wait_until(lambda: session.command("-time", seconds=10) == 0, 20, interval=0.5)
    check(running, "xscreensaver did not answer xscreensaver-command within 20 s")
    check(not session.hack_processes(), "the hack runs before the activation")
    check(session.command("-activate") == 0, "xscreensaver-command -activate failed")
    hacks = wait_until(session.hack_processes, 20, interval=0.3)
    check(hacks, "xscreensaver did not start the hack within 20 s of the activation")
    with open(f"/proc/{hacks[0]}/cmdline", "rb") as stream:
        command_line = stream.read().replace(b"\0", b" ").decode().strip()
    session.note(f"xscreensaver runs: {command_line}")
    with open(f"/proc/{hacks[0]}/environ", "rb") as stream:
        named = [v for v in stream.read().split(b"\0") if v.startswith(b"XSCREENSAVER_WINDOW=")]
    session.note(f"its window: {named}")
    check_display(session, SCREEN, "xscreensaver")
    check(session.command("-deactivate") == 0, "xscreensaver-command -deactivate failed")
    gone = wait_until(lambda: not session.hack_processes(), 10, interval=0.2)
    check(gone, "the hack still runs 10 s after the deactivation")


if __name__ == "__main__":
    sys.exit(run_cases(XScreenSaverSession))
