"""How the .deb lists the hack where Linux users choose a screen saver, checked with the real programs:

  ListingFiles            the desktop entry passes desktop-file-validate and runs the installed hack on the saver's
                          window; lintian reports neither errors nor warnings; no install scripts; the command's
                          line is the README's; lumiflare-xscreensaver's manual page
  XScreenSaverListing     lumiflare-xscreensaver, installed, run as an unprivileged user on files XScreenSaver wrote:
                          exactly one line added, at the list's end, a second run a no-op, --remove the original byte
                          for byte, a missing file started from XScreenSaver's defaults, refusals that change nothing
                          (no programs line, a list that does not end, a comment joining the programs line, a
                          read-only file, another user's file, a full disk), no backup ever replaced, a change made
                          by another program meanwhile kept; and XScreenSaver's daemon, running as the user, rereads
                          the edited file and runs Lumiflare, runs the same hack in the mode "Only One Screen Saver"
                          after an add and a remove, only enabled hacks in the random mode, and nothing of a wrapped
                          entry that was removed (its -verbose log names the hack it forks)
  MateScreenSaverListing  MATE's screen saver, as the user with a session bus of its own on a private Xvfb, set to the
                          Lumiflare theme in single mode, shows the scene when activated and ends the hack when
                          deactivated

One of check_packages.py's check modules, whose helpers it uses (the install lock, the check's user, the artefacts
folder).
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
from display import RootScreen, check_display, start_xvfb, wait_until

HACK = packages.HACK
COMMAND = "/usr/bin/lumiflare-xscreensaver"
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


def list_entries(text):
    """The programs list's entries of a settings file's text (bytes) as XScreenSaver reads them: joined over the
    continued lines, split at each \\n, blank ones left out."""
    value = "\n".join(programs_entries(text.decode())).split(":", 1)[1].replace("\\\n", "")
    return [entry.strip() for entry in value.split("\\n") if entry.strip()]


def with_settings(text, **settings):
    """The settings file's text (bytes) with each setting given set, on the line where it is."""
    for name, value in settings.items():
        text, count = re.subn(rb"(?m)^" + name.encode() + rb":.*$", f"{name}:\t\t{value}".encode(), text)
        assert count == 1, f"the fixture has no one line {name}:"
    return text


def with_entry_after(text, hack, entry):
    """The settings file's text (bytes) with `entry` (str, its lines, the last ending in \\n\\) after the entry of
    `hack`."""
    line = re.search(rb"(?m)^.*\t" + hack.encode() + rb" --root\t.*\n", text)
    assert line, f"the fixture does not list {hack}"
    return text[:line.end()] + entry.encode() + b"\n" + text[line.end():]


def quiet(text):
    """A fixture without the daemon's fades, so that each activation shows its hack at once."""
    return with_settings(text, fade="False", unfade="False")


class Screen(RootScreen):
    """The whole screen of the display, its shots in the artefacts' folder `label`."""

    def __init__(self, display, label):
        env = {"DISPLAY": display, "PATH": "/usr/bin:/bin"}
        super().__init__(env, os.path.join(packages.options.artefacts, label))


def shown_and_ended(case, user, activate, deactivate, started, label, observe=None):
    """A saver's activation, observed and ended: `activate()` and `deactivate()` run its command and give the exit
    status; `started()` gives (the hack's description, its pid) once the saver has started it. `observe(pid)` runs
    while it shows; after the deactivation the hack is gone. Returns the description."""
    case.assertEqual(activate(), 0, f"{label}: the activation failed")
    found = wait_until(started, 20)
    case.assertTrue(found, f"{label}: no hack started within 20 s of the activation")
    hack, pid = found
    packages.note(f"{label}: the activation started {hack!r} (pid {pid})")
    try:
        if observe is not None:
            observe(pid)
    finally:
        case.assertEqual(deactivate(), 0, f"{label}: the deactivation failed")
    gone = wait_until(lambda: pid not in packages.processes_of(user.pw_uid), 15)
    case.assertTrue(gone, f"{label}: {hack} still runs 15 s after the deactivation")
    return hack


class DaemonSession:
    """XScreenSaver's daemon, run with -verbose as the check's user on a private Xvfb; `shown` activates it, observes
    the hack it forks and deactivates it again."""

    # The log's line for each hack started; xscreensaver-gl-visual is the daemon's own probe before a GL hack.
    FORKED = re.compile(r'forked "(?!xscreensaver-gl-visual")([^"]*)" in pid (\d+)')

    def __init__(self, case, user, home, label):
        self.case, self.user, self.label = case, user, label
        self.server, self.display = start_xvfb((SCREEN[2:],), False)
        self.env = case.user_env(user, home, DISPLAY=self.display)
        self.log = os.path.join(packages.options.artefacts, f"{label}.log")
        self.daemon = None

    def __enter__(self):
        try:
            self.daemon = packages.as_user(self.user, self.env, "xscreensaver", "-no-splash", "-verbose", log=self.log)
            started = wait_until(lambda: self.command("-time") == 0, 15)
            self.case.assertTrue(started, "xscreensaver did not start on the private display")
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exception):
        if self.daemon is not None:
            self.command("-exit")
            wait_until(lambda: self.daemon.poll() is not None, 5)
        packages.end_processes_of(self.user.pw_uid)
        if self.daemon is not None:
            self.daemon.wait(timeout=10)
        self.server.kill()
        self.server.wait()

    def command(self, *arguments):
        return packages.as_user_run(self.user, self.env, "xscreensaver-command", *arguments)

    def shown(self, *command, observe=None):
        """The command line of the hack that `xscreensaver-command *command` (-activate, or -select N) makes the daemon
        fork, as its log names it, after `observe(pid)` while it runs; deactivated and gone after."""
        start = os.path.getsize(self.log)

        def forked():
            with open(self.log, "rb") as stream:
                stream.seek(start)
                found = self.FORKED.findall(stream.read().decode(errors="replace"))
            return (found[-1][0], int(found[-1][1])) if found else None

        return shown_and_ended(self.case, self.user, lambda: self.command(*command),
                               lambda: self.command("-deactivate"), forked,
                               f"{self.label}, xscreensaver-command {' '.join(command)}", observe)


class ListingFiles(unittest.TestCase):
    """The listing's files in the .deb, before anything installs it."""

    @classmethod
    def setUpClass(cls):
        cls.path = packages.deb_path()

    def test_desktop_entry_validates_and_runs_the_installed_hack_on_the_saver_s_window(self):
        data = packages.deb_member(self.path, packages.SAVER_ENTRY)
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
        packages.leave_machine_copy_alone()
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
            self.assertEqual(programs_entries(edited.decode())[-2], ENTRY,
                             "the entry is not the last of the list, before the blank line that ends it")
            self.assertEqual(list_entries(edited)[:-1], list_entries(original), "an entry's index moved")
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
            # The first backup stays; the second change keeps its earlier file beside it, and says where.
            self.assertEqual(read(path + ".bak"), original, "the first backup was replaced")
            self.assertEqual(read(path + ".bak.1"), edited)
            self.assertIn(".xscreensaver.bak.1", removed.stdout, "the output does not name the backup it wrote")
            self.assertEqual(sorted(os.listdir(home)), [".xscreensaver", ".xscreensaver.bak", ".xscreensaver.bak.1"],
                             "files left behind")

    def test_without_a_file_the_list_holds_xscreensaver_s_own_hacks_and_ours(self):
        with open(APP_DEFAULTS) as stream:
            defaults = programs_entries(stream.read())[1:]
        with self.user_home(None) as (user, home):
            completed = self.listing(user, home)
            self.assertEqual(completed.returncode, 0, completed.stderr)
            self.assertIn("XScreenSaver's defaults", completed.stdout)
            path = os.path.join(home, ".xscreensaver")
            listed = programs_entries(read(path).decode())
            self.assertEqual(listed[-1], ENTRY[:-1], "ours is not the list's last entry, ending it")
            self.assertEqual(listed[1:-2] + [listed[-2][:-1]], defaults,
                             "the list is not the defaults' whole list before ours")
            self.assertGreater(len(defaults), 100, "the defaults list few hacks: is it the real file?")
            self.assertEqual((os.stat(path).st_uid, os.stat(path).st_mode & 0o777), (user.pw_uid, 0o644))
            self.assertEqual(os.listdir(home), [".xscreensaver"], "a backup of a file that did not exist")

    def test_refuses_a_file_it_cannot_use_and_changes_nothing(self):
        original = fixture_text()
        no_programs = re.sub(rb"(?ms)^programs:.*?\n\n", b"", original)
        self.assertNotIn(b"programs:", no_programs)
        unending = original.rstrip(b"\n").rsplit(b"\n", 4)[0] + b"\\\n"  # cut inside the list, last line continued
        # XScreenSaver joins a comment ending in a backslash to the next line: the list would be lost on it.
        comment_joins = original.replace(b"\nprograms:", b"\n# the list of screen savers \\\nprograms:", 1)
        cases = [
            ("no programs line", no_programs, 0o644, "no line \"programs:\""),
            ("a comment joining the programs line", comment_joins, 0o644, "XScreenSaver joins line 43"),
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
            # The backup's write fails, or the backup is made and the new file's write fails; a backup of the user's
            # is there already.
            for failing in (".xscreensaver.bak.1.new-", ".xscreensaver.new-"):
                with self.subTest(failing), self.user_home(original) as (user, home):
                    path = os.path.join(home, ".xscreensaver")
                    with open(path + ".bak", "wb") as stream:
                        stream.write(b"the user's own backup\n")
                    completed = self.listing(user, home, LD_PRELOAD=standin, LUMIFLARE_FAIL_WRITES_TO=failing)
                    self.assertEqual(completed.returncode, 1, completed.stdout)
                    self.assertIn("No space left on device", completed.stderr)
                    self.assertIn("was not changed and no file was written", completed.stderr)
                    self.assertEqual(read(path), original, "the original changed")
                    self.assertEqual(read(path + ".bak"), b"the user's own backup\n", "the user's backup was lost")
                    self.assertEqual(sorted(os.listdir(home)), [".xscreensaver", ".xscreensaver.bak"],
                                     "a failed run left a file")

    def test_a_change_made_by_another_program_while_it_runs_is_kept(self):
        original = fixture_text()
        with tempfile.TemporaryDirectory() as scratch:
            os.chmod(scratch, 0o755)
            standin = os.path.join(scratch, "changed_meanwhile_standin.so")
            packages.run("cc", "-shared", "-fPIC", "-O2", "-o", standin,
                         os.path.join(packages.ROOT, "tests", "packages", "changed_meanwhile_standin.c"), "-ldl")
            # Changed once between the reading and the renaming: read again, both changes kept.
            with self.user_home(original) as (user, home):
                path = os.path.join(home, ".xscreensaver")
                completed = self.listing(user, home, LD_PRELOAD=standin, LUMIFLARE_CHANGED_FILE=path,
                                         LUMIFLARE_CHANGES_MEANWHILE="1")
                self.assertEqual(completed.returncode, 0, completed.stderr)
                edited = read(path)
                self.assertIn(b"! changed by another program, 1\n", edited, "the other program's change was lost")
                self.assertIn(ENTRY.encode(), edited)
                self.assertEqual(read(path + ".bak"), original + b"! changed by another program, 1\n",
                                 "the backup is not the file the edit was made on")
                self.assertEqual(sorted(os.listdir(home)), [".xscreensaver", ".xscreensaver.bak"])
            # Changed at every reading: refused in the end, the other program's changes kept, no file left.
            with self.user_home(original) as (user, home):
                path = os.path.join(home, ".xscreensaver")
                completed = self.listing(user, home, LD_PRELOAD=standin, LUMIFLARE_CHANGED_FILE=path,
                                         LUMIFLARE_CHANGES_MEANWHILE="99")
                self.assertEqual(completed.returncode, 1, completed.stdout)
                self.assertIn("changed 5 times while it was being edited", completed.stderr)
                self.assertNotIn(ENTRY.encode(), read(path))
                self.assertTrue(read(path).endswith(b"! changed by another program, 5\n"), "a change was lost")
                self.assertEqual(os.listdir(home), [".xscreensaver"], "a backup of a run that changed nothing stays")

    def test_unusual_forms_are_edited_as_xscreensaver_reads_them(self):
        original = fixture_text()
        # The first entry on the "programs:" line itself: ours still goes last, as the output says.
        on_programs_line = re.sub(rb"programs:\t+ *\\\n\t+maze", b"programs:\tmaze", original)
        self.assertNotEqual(on_programs_line, original)
        disabled = with_entry_after(original, "qix", "- " + ENTRY.lstrip())
        cases = [
            ("the first entry on the programs line", on_programs_line, "added as the last entry", None),
            ("an entry of ours that is disabled", disabled, "but disabled",
             'take out the "-" that starts its entry on line 54'),
        ]
        for name, text, says, also in cases:
            with self.subTest(name), self.user_home(text) as (user, home):
                path = os.path.join(home, ".xscreensaver")
                completed = self.listing(user, home)
                self.assertEqual(completed.returncode, 0, completed.stderr)
                self.assertIn(says, completed.stdout)
                if also is not None:
                    self.assertIn(also, completed.stdout)
                if text is disabled:
                    self.assertEqual(read(path), text, "the disabled entry was changed")
                    self.assertEqual(os.listdir(home), [".xscreensaver"], "a run that changed nothing wrote")
                else:
                    self.assertEqual(list_entries(read(path)), list_entries(text) + [ENTRY.strip()[:-3].strip()])

    def test_the_running_daemon_rereads_the_edited_file_and_runs_lumiflare(self):
        with self.user_home(quiet(fixture_text())) as (user, home), \
                DaemonSession(self, user, home, "listing-xscreensaver") as daemon:
            # Started on the file without Lumiflare; the command edits it while the daemon runs.
            completed = self.listing(user, home)
            self.assertEqual(completed.returncode, 0, completed.stderr)
            # Lumiflare is the list's last entry: -select with the list's length (counted from 1) runs it.
            last = len(list_entries(read(os.path.join(home, ".xscreensaver"))))

            def observe(pid):
                self.assertTrue(packages.processes_of(user.pw_uid, HACK), "the installed hack does not run")
                check_display(Screen(daemon.display, "listing-xscreensaver"), SCREEN, "xscreensaver")

            hack = daemon.shown("-select", str(last), observe=observe)
            self.assertEqual(hack, "lumiflare --root", "xscreensaver did not run Lumiflare from the edited list")

    def test_only_one_screen_saver_runs_the_same_hack_after_an_add_and_a_remove(self):
        # "selected" counts from 0, disabled hacks too: 10 is qix, pyro (disabled) the one before it.
        one = with_settings(quiet(fixture_text()), mode="one", selected="10")
        self.assertEqual(list_entries(one)[9:11], ["-\t\t\t\tpyro --root", "qix --root"])
        with self.user_home(one) as (user, home), DaemonSession(self, user, home, "listing-one-add") as daemon:
            self.assertEqual(daemon.shown("-activate"), "qix --root")
            completed = self.listing(user, home)
            self.assertEqual(completed.returncode, 0, completed.stderr)
            self.assertEqual(daemon.shown("-activate"), "qix --root", "adding Lumiflare changed the saver that runs")
        # Lumiflare first in the list (as earlier versions of the command added it, and as users add it by hand),
        # qix selected after it: taken out, qix is still the one that runs, and the output says what changed.
        first = with_settings(one, selected="11").replace(b"      \\\n", b"      \\\n" + ENTRY.encode() + b"\n", 1)
        self.assertEqual(list_entries(first)[11], "qix --root")
        with self.user_home(first) as (user, home), DaemonSession(self, user, home, "listing-one-remove") as daemon:
            self.assertEqual(daemon.shown("-activate"), "qix --root")
            completed = self.listing(user, home, "--remove")
            self.assertEqual(completed.returncode, 0, completed.stderr)
            self.assertIn('now says "selected: 10" (it said 11)', completed.stdout)
            self.assertEqual(daemon.shown("-activate"), "qix --root", "removing Lumiflare changed the saver that runs")
            self.assertEqual(read(os.path.join(home, ".xscreensaver")), one, "--remove did not give back the file")

    def test_random_mode_runs_only_the_enabled_hacks_with_ours_added(self):
        # Every hack disabled but deco; with Lumiflare added, each activation runs one of the two. (deco, not qix:
        # in random mode XScreenSaver passes over a hack that is not installed, and Debian's qix is in
        # xscreensaver-data-extra, which this machine lacks; with one hack left it may find none to run.)
        lines = quiet(fixture_text()).split(b"\n")
        start = lines.index(next(line for line in lines if line.startswith(b"programs:")))
        for index in range(start + 1, len(lines)):
            if not lines[index].endswith(b"\\n\\"):
                break
            if b"\tdeco --root" not in lines[index] and not lines[index].startswith(b"-"):
                lines[index] = b"-" + lines[index]
        random = with_settings(b"\n".join(lines), mode="random")
        enabled = [entry for entry in list_entries(random) if not entry.startswith("-")]
        self.assertEqual(enabled, ["deco --root"])
        with self.user_home(random) as (user, home), DaemonSession(self, user, home, "listing-random") as daemon:
            completed = self.listing(user, home)
            self.assertEqual(completed.returncode, 0, completed.stderr)
            shown = {daemon.shown("-activate") for _ in range(4)}
            self.assertLessEqual(shown, {"deco --root", "lumiflare --root"}, "a disabled hack ran")

    def test_a_wrapped_entry_is_removed_whole(self):
        # xscreensaver-settings 6.06 wraps an entry longer than about 75 columns onto two lines.
        wrapped = ('  GL:              "Lumiflare"  /usr/libexec/xscreensaver/lumiflare --root    \\\n'
                   '\t\t\t\t  -seed 42 --visual best --install\t\t\t\t    \\n\\')
        one = with_settings(quiet(fixture_text()), mode="one", selected="10")
        text = with_settings(one, selected="11").replace(b"      \\\n", b"      \\\n" + wrapped.encode() + b"\n", 1)
        self.assertTrue(list_entries(text)[0].endswith("-seed 42 --visual best --install"))
        with self.user_home(text) as (user, home), DaemonSession(self, user, home, "listing-wrapped") as daemon:
            completed = self.listing(user, home, "--remove")
            self.assertEqual(completed.returncode, 0, completed.stderr)
            self.assertEqual(read(os.path.join(home, ".xscreensaver")), one, "the entry was not removed whole")
            # The list's first entry is maze again, not what was left of ours.
            self.assertEqual(daemon.shown("-select", "1"), "maze --root")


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

                def started():
                    hacks = packages.processes_of(user.pw_uid, HACK)
                    return (HACK, hacks[0]) if hacks else None

                def observe(pid):
                    with open(f"/proc/{pid}/environ", "rb") as stream:
                        window = [v for v in stream.read().split(b"\0") if v.startswith(b"XSCREENSAVER_WINDOW=")]
                    self.assertTrue(window, "mate-screensaver named no window in XSCREENSAVER_WINDOW")
                    check_display(Screen(display, "listing-mate"), SCREEN, "mate-screensaver")

                command = lambda option: self.run_as(user, env, "mate-screensaver-command", option).returncode  # noqa
                shown_and_ended(self, user, lambda: command("--activate"), lambda: command("--deactivate"), started,
                                "mate-screensaver", observe)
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
