"""How the .deb lists the hack where Linux users choose a screen saver, checked with the real programs:

  ListingFiles            the desktop entry passes desktop-file-validate and runs the installed hack on the saver's
                          window; lintian reports neither errors nor warnings; no install scripts; the command's
                          line is the README's; lumiflare-xscreensaver's manual page
  XScreenSaverListing     lumiflare-xscreensaver, installed, run as an unprivileged user on files XScreenSaver wrote:
                          exactly one line added, a second run a no-op, --remove the original byte for byte, a missing
                          file started from XScreenSaver's defaults, refusals that change nothing (no programs line,
                          a list that does not end, a read-only file, another user's file, a full disk); and
                          XScreenSaver's daemon, running as the user, rereads the edited file and runs Lumiflare
  MateScreenSaverListing  MATE's screen saver, as the user with a session bus of its own on a private Xvfb, set to the
                          Lumiflare theme in single mode, shows the scene when activated and ends the hack when
                          deactivated

Imported by check_packages.py, whose helpers it uses (the install lock, the check's user, the artefacts folder).
"""
import contextlib
import difflib
import gzip
import io
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest

import check_packages as packages
from display import check_display, wait_until
from harness import Picture, start_xvfb

HACK = packages.HACK
COMMAND = "/usr/bin/lumiflare-xscreensaver"
DESKTOP_ENTRY = "/usr/share/applications/screensavers/lumiflare.desktop"
LISTING_MANUAL = "/usr/share/man/man1/lumiflare-xscreensaver.1.gz"
# MATE's saver names a theme after its desktop entry: "screensavers-" and the file's name without ".desktop".
MATE_THEME = "screensavers-lumiflare"
# A ~/.xscreensaver as xscreensaver-settings 6.06 writes it (Debian 12), after one setting was changed.
WRITTEN_BY_XSCREENSAVER = os.path.join(packages.ROOT, "tests", "fixtures", "xscreensaver-settings-6.06.xscreensaver")
APP_DEFAULTS = "/etc/X11/app-defaults/XScreenSaver"
ENTRY = '  GL:              "Lumiflare"  lumiflare --root                            \\n\\'
SCREEN = (0, 0, 1024, 768)


def fixture_text():
    with open(WRITTEN_BY_XSCREENSAVER, "rb") as stream:
        return stream.read()


def programs_entries(text):
    """The lines of the programs list of a resource file's text (its name line first), as str."""
    lines = text.splitlines()
    start = next(index for index, line in enumerate(lines) if re.match(r"^\*?programs:", line))
    end = start
    while lines[end].endswith("\\"):
        end += 1
    return lines[start:end + 1]


class Screen:
    """What tests/e2e/display.py's picture checks need of a session: shots of the whole screen of one display."""

    def __init__(self, display, label):
        self.env = {"DISPLAY": display, "PATH": "/usr/bin:/bin"}
        self.folder = os.path.join(packages.options.artefacts, label)
        os.makedirs(self.folder, exist_ok=True)
        self.shots = 0

    def screenshot(self, label):
        self.shots += 1
        path = os.path.join(self.folder, f"{self.shots:02d}-{label}.png")
        packages.run("import", "-window", "root", path, env=self.env, timeout=30)
        return Picture.load(path)

    def note(self, text):
        packages.note(text)


class ListingFiles(unittest.TestCase):
    """The listing's files in the .deb, before anything installs it."""

    @classmethod
    def setUpClass(cls):
        cls.path = packages.deb_path()

    def test_desktop_entry_validates_and_runs_the_installed_hack_on_the_saver_s_window(self):
        data = packages.deb_member(self.path, DESKTOP_ENTRY)
        with tempfile.TemporaryDirectory() as scratch:
            entry = os.path.join(scratch, "lumiflare.desktop")
            with open(entry, "wb") as stream:
                stream.write(data)
            completed = packages.run("desktop-file-validate", entry, check=False)
        report = completed.stdout + completed.stderr
        packages.note(f"desktop-file-validate: {report.strip() or '(nothing to say)'}")
        self.assertEqual(completed.returncode, 0, f"desktop-file-validate refuses the entry:\n{report}")
        self.assertNotRegex(report, r"(?m): (error|warning): ", "desktop-file-validate finds errors or warnings")
        fields = dict(re.findall(r"^([A-Za-z]+)=(.*)$", data.decode("utf-8"), re.M))
        self.assertEqual(data.decode().splitlines()[0], "[Desktop Entry]")
        expected = {
            "Type": "Application",
            "Name": "Lumiflare",
            "Categories": "Screensaver;",
            # Screensaver is a reserved category: the entry names the desktop whose saver lists it.
            "OnlyShowIn": "MATE;",
            "TryExec": HACK,
            # --root: the window in XSCREENSAVER_WINDOW, which MATE's saver sets.
            "Exec": f"{HACK} --root",
        }
        for key, value in expected.items():
            self.assertEqual(fields.get(key), value, key)
        self.assertGreater(len(fields.get("Comment", "")), 10, "the entry has no comment")

    def test_lintian_reports_neither_errors_nor_warnings(self):
        completed = packages.run("lintian", "--pedantic", "--tag-display-limit", "0", self.path, check=False,
                                 timeout=300)
        self.assertIn(completed.returncode, (0, 1), f"lintian failed:\n{completed.stderr}")
        tags = [line for line in completed.stdout.splitlines() if re.match(r"^[EW]: ", line)]
        self.assertEqual(tags, [], "lintian reports errors or warnings")

    def test_package_has_no_install_scripts(self):
        # Nothing the package runs as root on install or removal can touch a user's home: the listing is each
        # user's own step (lumiflare-xscreensaver), the desktop entry a plain file.
        data = subprocess.run(["dpkg-deb", "--ctrl-tarfile", self.path], capture_output=True, check=True,
                              timeout=60).stdout
        with tarfile.open(fileobj=io.BytesIO(data)) as archive:
            members = {name.lstrip("./") for name in archive.getnames()} - {""}
        self.assertEqual(members, {"control", "md5sums"}, "the package's control files")

    def test_command_adds_the_readme_s_line(self):
        self.assertEqual("  " + packages.readme_programs_entry(), ENTRY)

    def test_command_s_manual_page_is_in_section_1_and_names_this_version(self):
        manual = gzip.decompress(packages.deb_member(self.path, LISTING_MANUAL)).decode()
        self.assertRegex(manual, rf'(?m)^\.TH lumiflare\\-xscreensaver 1 "{re.escape(packages.project_version())}"')
        for option in (r"\-\-remove", "~/.xscreensaver.bak", "app\\-defaults"):
            self.assertIn(option, manual)


class InstalledForListing(unittest.TestCase):
    """The .deb installed under the install lock for the class's cases, purged after; as root, whose check user runs
    the programs (XScreenSaver runs no hacks as root, and the command refuses root)."""

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("the listing checks run programs as a user of their own, which needs root")
        os.makedirs(packages.options.artefacts, exist_ok=True)
        cls.lock = packages.install_lock()
        cls.lock.__enter__()
        try:
            packages.run(*packages.apt("install", os.path.abspath(packages.deb_path())), timeout=600)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if packages.package_state() != "not-installed":
            packages.run(*packages.apt("purge", packages.PACKAGE), check=False, timeout=600)
        cls.lock.__exit__(None, None, None)

    @contextlib.contextmanager
    def user_home(self, settings=None):
        """(user, home): the check's user and a home folder of its own holding `settings` (bytes) as ~/.xscreensaver,
        or no such file with None."""
        with packages.xscreensaver_user_home(ENTRY) as (user, home):
            path = os.path.join(home, ".xscreensaver")
            os.remove(path)
            if settings is not None:
                with open(path, "wb") as stream:
                    stream.write(settings)
                os.chown(path, user.pw_uid, user.pw_gid)
                os.chmod(path, 0o644)
            yield user, home

    @staticmethod
    def user_env(user, home, **more):
        return {"HOME": home, "USER": user.pw_name, "LOGNAME": user.pw_name, "PATH": "/usr/local/bin:/usr/bin:/bin",
                **more}

    @staticmethod
    def run_as(user, env, *command, timeout=30):
        return subprocess.run(command, env=env, user=user.pw_uid, group=user.pw_gid, extra_groups=[], cwd="/",
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=timeout)

    def listing(self, user, home, *arguments, **more_env):
        completed = self.run_as(user, self.user_env(user, home, **more_env), COMMAND, *arguments)
        packages.note(f"lumiflare-xscreensaver {' '.join(arguments)}: exit {completed.returncode}\n"
                      f"{completed.stdout}{completed.stderr}")
        return completed

    def end_user_processes(self, user):
        packages.end_processes_of(user.pw_uid)


def read(path):
    with open(path, "rb") as stream:
        return stream.read()


class XScreenSaverListing(InstalledForListing):
    """lumiflare-xscreensaver on the user's ~/.xscreensaver, and XScreenSaver reading the result."""

    def test_adds_exactly_one_line_a_second_run_changes_nothing_and_remove_gives_back_the_original(self):
        original = fixture_text()
        with self.user_home(original) as (user, home):
            path = os.path.join(home, ".xscreensaver")
            added = self.listing(user, home)
            self.assertEqual(added.returncode, 0, added.stderr)
            edited = read(path)
            diff = [line for line in difflib.ndiff(original.decode().splitlines(True), edited.decode().splitlines(True))
                    if line[:1] in "+-"]
            self.assertEqual(diff, ["+ " + ENTRY + "\n"], "the change is not exactly the one entry")
            lines = edited.decode().splitlines()
            self.assertEqual(lines[lines.index("programs:\t\t\t\t\t\t\t\t      \\") + 1], ENTRY,
                             "the entry is not right after programs:")
            self.assertEqual(read(path + ".bak"), original, "the backup is not the earlier file")
            self.assertIn(".xscreensaver.bak", added.stdout, "the output does not name the backup")
            self.assertIn("XScreenSaver reads the changed file by itself", added.stdout)
            self.assertEqual(os.stat(path).st_mode & 0o7777, 0o644, "the file's mode changed")
            self.assertEqual(os.stat(path).st_uid, user.pw_uid)

            before = os.stat(path)
            again = self.listing(user, home)
            self.assertEqual(again.returncode, 0, again.stderr)
            self.assertIn("already", again.stdout)
            after = os.stat(path)
            self.assertEqual((read(path), after.st_ino, after.st_mtime_ns), (edited, before.st_ino, before.st_mtime_ns),
                             "a second run rewrote the file")

            removed = self.listing(user, home, "--remove")
            self.assertEqual(removed.returncode, 0, removed.stderr)
            self.assertEqual(read(path), original, "--remove does not give back the original byte for byte")
            self.assertEqual(sorted(os.listdir(home)), [".xscreensaver", ".xscreensaver.bak"], "files left behind")

    def test_without_a_file_the_list_holds_xscreensaver_s_own_hacks_and_ours(self):
        with open(APP_DEFAULTS) as stream:
            defaults = programs_entries(stream.read())[1:]
        with self.user_home(None) as (user, home):
            completed = self.listing(user, home)
            self.assertEqual(completed.returncode, 0, completed.stderr)
            self.assertIn("XScreenSaver's defaults", completed.stdout)
            path = os.path.join(home, ".xscreensaver")
            listed = programs_entries(read(path).decode())
            self.assertEqual(listed[1], ENTRY, "ours is not the list's first entry")
            self.assertEqual(listed[2:], defaults, "the list is not the defaults' whole list after ours")
            self.assertGreater(len(defaults), 100, "the defaults list few hacks: is it the real file?")
            self.assertEqual((os.stat(path).st_uid, os.stat(path).st_mode & 0o777), (user.pw_uid, 0o644))
            self.assertEqual(os.listdir(home), [".xscreensaver"], "a backup of a file that did not exist")

    def test_refuses_a_file_it_cannot_use_and_changes_nothing(self):
        original = fixture_text()
        no_programs = re.sub(rb"(?ms)^programs:.*?\n\n", b"", original)
        self.assertNotIn(b"programs:", no_programs)
        unending = original.rstrip(b"\n").rsplit(b"\n", 4)[0] + b"\\\n"  # cut inside the list, last line continued
        cases = [
            ("no programs line", no_programs, 0o644, "no line \"programs:\""),
            ("a list that does not end", unending, 0o644, "does not end"),
            ("a read-only file", original, 0o444, "read-only"),
        ]
        for name, text, mode, says in cases:
            with self.subTest(name), self.user_home(text) as (user, home):
                path = os.path.join(home, ".xscreensaver")
                os.chmod(path, mode)
                completed = self.listing(user, home)
                self.assertEqual(completed.returncode, 1, f"{name}: {completed.stdout}")
                self.assertIn(says, completed.stderr)
                self.assertIn("nothing was changed", completed.stderr)
                self.assertEqual(read(path), text, f"{name}: the file changed")
                self.assertEqual(os.listdir(home), [".xscreensaver"], f"{name}: files were written")

    def test_never_edits_another_user_s_file(self):
        original = fixture_text()
        with self.user_home(original) as (user, home):
            path = os.path.join(home, ".xscreensaver")
            # Root's (sudo with the user's HOME): refused before anything is read.
            as_root = subprocess.run([COMMAND], env=self.user_env(user, home), capture_output=True, text=True,
                                     timeout=30, stdin=subprocess.DEVNULL)
            self.assertEqual(as_root.returncode, 1)
            self.assertIn("not as root", as_root.stderr)
            # A file of another user (root's here) in the user's home, writable by all: still refused.
            os.chown(path, 0, 0)
            os.chmod(path, 0o666)
            completed = self.listing(user, home)
            self.assertEqual(completed.returncode, 1, completed.stdout)
            self.assertIn("belongs to another user", completed.stderr)
            self.assertEqual(read(path), original)
            self.assertEqual(os.listdir(home), [".xscreensaver"])

    def test_a_full_disk_leaves_the_original_whole(self):
        original = fixture_text()
        with tempfile.TemporaryDirectory() as scratch:
            os.chmod(scratch, 0o755)
            standin = os.path.join(scratch, "full_disk_standin.so")
            packages.run("cc", "-shared", "-fPIC", "-O2", "-o", standin,
                         os.path.join(packages.ROOT, "tests", "packages", "full_disk_standin.c"), "-ldl")
            # The backup's write fails, or the backup is made and the new file's write fails.
            for failing in (".xscreensaver", ".xscreensaver.new-"):
                with self.subTest(failing), self.user_home(original) as (user, home):
                    path = os.path.join(home, ".xscreensaver")
                    completed = self.listing(user, home, LD_PRELOAD=standin, LUMIFLARE_FAIL_WRITES_TO=failing)
                    self.assertEqual(completed.returncode, 1, completed.stdout)
                    self.assertIn("No space left on device", completed.stderr)
                    self.assertIn("was not changed", completed.stderr)
                    self.assertEqual(read(path), original, "the original changed")
                    left = sorted(name for name in os.listdir(home) if name != ".xscreensaver.bak")
                    self.assertEqual(left, [".xscreensaver"], "a temporary file was left behind")
                    if os.path.exists(path + ".bak"):
                        self.assertEqual(read(path + ".bak"), original)

    def test_the_running_daemon_rereads_the_edited_file_and_runs_lumiflare(self):
        with self.user_home(fixture_text()) as (user, home):
            server, display = start_xvfb((SCREEN[2:],), False)
            env = self.user_env(user, home, DISPLAY=display)
            daemon = None
            try:
                daemon = packages.as_user(user, env, "xscreensaver", "-no-splash", "-verbose",
                                          log=os.path.join(packages.options.artefacts, "listing-xscreensaver.log"))
                started = wait_until(lambda: packages.as_user_run(user, env, "xscreensaver-command", "-time") == 0, 15)
                self.assertTrue(started, "xscreensaver did not start on the private display")
                # Started on the file without Lumiflare; the command edits it while the daemon runs.
                completed = self.listing(user, home)
                self.assertEqual(completed.returncode, 0, completed.stderr)
                # Lumiflare is the list's first entry: -select 1 runs it.
                self.assertEqual(packages.as_user_run(user, env, "xscreensaver-command", "-select", "1"), 0)
                hack = wait_until(lambda: packages.processes_of(user.pw_uid, HACK), 20)
                self.assertTrue(hack, "xscreensaver did not run the installed hack from the edited list")
                check_display(Screen(display, "listing-xscreensaver"), SCREEN, "xscreensaver")
                self.assertEqual(packages.as_user_run(user, env, "xscreensaver-command", "-deactivate"), 0)
                gone = wait_until(lambda: not packages.processes_of(user.pw_uid, HACK), 15)
                self.assertTrue(gone, "the hack still runs 15 s after the deactivation")
            finally:
                if daemon is not None:
                    packages.as_user_run(user, env, "xscreensaver-command", "-exit")
                    wait_until(lambda: daemon.poll() is not None, 5)
                self.end_user_processes(user)
                if daemon is not None:
                    daemon.wait(timeout=10)
                server.kill()
                server.wait()


class MateScreenSaverListing(InstalledForListing):
    """MATE's screen saver lists the desktop entry and runs the hack on its window."""

    def test_mate_s_saver_in_single_mode_shows_the_scene_and_deactivating_ends_the_hack(self):
        with self.user_home(None) as (user, home):
            server, display = start_xvfb((SCREEN[2:],), False)
            # XDG_CURRENT_DESKTOP as a MATE session sets it: the entry is listed only there (OnlyShowIn=MATE).
            env = self.user_env(user, home, DISPLAY=display, XDG_CURRENT_DESKTOP="MATE")
            bus_file = os.path.join(home, "session-bus")
            bus = saver = None
            try:
                bus = packages.as_user(user, env, "dbus-run-session", "--", "sh", "-c",
                                       f'printf %s "$DBUS_SESSION_BUS_ADDRESS" > {bus_file}; exec sleep 300',
                                       log=os.path.join(packages.options.artefacts, "mate-session-bus.log"))
                self.assertTrue(wait_until(lambda: os.path.getsize(bus_file) if os.path.exists(bus_file) else 0, 10),
                                "dbus-run-session gave no session bus")
                with open(bus_file) as stream:
                    env["DBUS_SESSION_BUS_ADDRESS"] = stream.read()
                settings = [("mode", "single"), ("themes", f"['{MATE_THEME}']"), ("lock-enabled", "false"),
                            ("idle-activation-enabled", "false")]
                for key, value in settings:
                    completed = self.run_as(user, env, "gsettings", "set", "org.mate.screensaver", key, value)
                    self.assertEqual(completed.returncode, 0, f"gsettings set {key}: {completed.stderr}")
                themes = self.run_as(user, env, "gsettings", "get", "org.mate.screensaver", "themes").stdout.strip()
                self.assertEqual(themes, f"['{MATE_THEME}']")
                saver = packages.as_user(user, env, "mate-screensaver", "--debug",
                                         log=os.path.join(packages.options.artefacts, "mate-screensaver.log"))
                query = lambda: self.run_as(user, env, "mate-screensaver-command", "--query").returncode == 0  # noqa
                self.assertTrue(wait_until(query, 15), "mate-screensaver did not answer on the session bus")
                self.assertFalse(packages.processes_of(user.pw_uid, HACK), "the hack runs before the activation")
                activated = self.run_as(user, env, "mate-screensaver-command", "--activate")
                self.assertEqual(activated.returncode, 0, activated.stderr)
                hacks = wait_until(lambda: packages.processes_of(user.pw_uid, HACK), 20)
                self.assertTrue(hacks, "mate-screensaver did not run the installed hack")
                with open(f"/proc/{hacks[0]}/environ", "rb") as stream:
                    window = [v for v in stream.read().split(b"\0") if v.startswith(b"XSCREENSAVER_WINDOW=")]
                self.assertTrue(window, "mate-screensaver named no window in XSCREENSAVER_WINDOW")
                check_display(Screen(display, "listing-mate"), SCREEN, "mate-screensaver")
                deactivated = self.run_as(user, env, "mate-screensaver-command", "--deactivate")
                self.assertEqual(deactivated.returncode, 0, deactivated.stderr)
                gone = wait_until(lambda: not packages.processes_of(user.pw_uid, HACK), 15)
                self.assertTrue(gone, "the hack still runs 15 s after the deactivation")
            finally:
                if saver is not None:
                    self.run_as(user, env, "mate-screensaver-command", "--exit")
                    wait_until(lambda: saver.poll() is not None, 5)
                self.end_user_processes(user)
                for process in (saver, bus):
                    if process is not None:
                        process.wait(timeout=10)
                server.kill()
                server.wait()
