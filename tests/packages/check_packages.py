#!/usr/bin/env python3
"""The release packages as a user gets them, from build/packages/ (scripts/package makes them):

  lumiflare_<version>_<arch>.deb   lintian finds no error; it holds exactly the hack, its link on the PATH, its
                                   settings file, the compressed manual pages, the saver's and the window's desktop
                                   entries, the icon, lumiflare-xscreensaver, the copyright file and the changelog;
                                   its dependencies are those of the libraries the hack links; installed, the hack
                                   runs by its name and draws the scene on a private Xvfb, and XScreenSaver runs it
                                   from the README's programs entry; removed, it leaves none of its files behind.
                                   `cmake --install` of the native build puts the same files under its prefix.
  lumiflare-<version>-windows.zip  exactly lumiflare.scr, README.txt and LICENSE.txt; the saver's version resource,
                                   read under Wine the way the file's properties read it, names the product and the
                                   version.
  lumiflare-<version>-web.zip      exactly the page's folder (build/web/page, which scripts/run --web serves: the
                                   page, its program with the WebAssembly inside, the manifest, the icons and the
                                   service worker, which lists the others) and LICENSE.txt; unpacked and served as a
                                   static host would, the page draws its seeded frames in Chromium.
  lumiflare-<version>-setup.exe    the Windows installer under Wine: windows_installer_checks.py.

This file and the check modules named in CHECK_MODULES beside it (linux_listing_checks.py: the saver lists;
windows_installer_checks.py: the installer) join the suite one way: unittest's loadTestsFromModule takes each one's
TestCase classes, or those its load_tests function names (where some are bases, not checks). The modules import this
file's helpers and its options as check_packages.
Installing needs root (or sudo without a password); without either those cases are skipped with a message. They
install and purge the .deb with apt and, as root, add the system user lumiflare-packages for XScreenSaver; the user
goes again at the end. A lumiflare that dpkg knew before the run is never replaced or removed: those cases skip.
Prints one line per case and closes with "packages: N passed, N failed, N skipped"; exits 1 on a failure.

  check_packages.py [--packages DIR] [--native-build DIR] [--windows-build DIR] [--artefacts DIR] [--only NAME]...

--only NAME (repeatable) runs just the cases whose id (module.Class.test_name) contains NAME.
"""
import argparse
import contextlib
import fcntl
import gzip
import importlib
import io
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from display import Picture, RootScreen, start_xvfb, wait_until  # noqa: E402

PACKAGE = "lumiflare"
HACK = "/usr/libexec/xscreensaver/lumiflare"
PROGRAM_LINK = "/usr/bin/lumiflare"  # the hack on the PATH (a relative link), for a shell, swayidle and the menus
SAVER_ENTRY = "/usr/share/applications/screensavers/lumiflare.desktop"  # MATE's screen saver's list
WINDOW_ENTRY = "/usr/share/applications/lumiflare.desktop"  # the menus' entry of the window
APP_ICON = "/usr/share/icons/hicolor/256x256/apps/lumiflare.png"  # the window entry's icon, "lumiflare"
# Every file of the .deb with its mode; the directories are exactly their parents.
DEB_FILES = {
    HACK: "-rwxr-xr-x",
    "/usr/share/xscreensaver/config/lumiflare.xml": "-rw-r--r--",
    "/usr/share/man/man6/lumiflare.6.gz": "-rw-r--r--",
    "/usr/share/doc/lumiflare/copyright": "-rw-r--r--",
    "/usr/share/doc/lumiflare/changelog.gz": "-rw-r--r--",
    SAVER_ENTRY: "-rw-r--r--",
    "/usr/bin/lumiflare-xscreensaver": "-rwxr-xr-x",
    PROGRAM_LINK: "lrwxrwxrwx",
    WINDOW_ENTRY: "-rw-r--r--",
    APP_ICON: "-rw-r--r--",
    "/usr/share/man/man1/lumiflare-xscreensaver.1.gz": "-rw-r--r--",
}
# Modules of further checks beside this file, joining the suite as this file does (see the head of the file).
CHECK_MODULES = ("windows_installer_checks", "linux_listing_checks")
ZIP_FILES = {"lumiflare.scr", "README.txt", "LICENSE.txt"}
WEB_ZIP_FILES = {"index.html", "page_manners.js", "lumiflare.js", "manifest.webmanifest", "icon-192.png",
                 "icon-512.png", "service_worker.js", "LICENSE.txt"}
WEB_DRIVER = os.path.join(ROOT, "tests", "e2e", "web", "driver.mjs")
# One install at a time on this machine: the install, run and removal cases of two runs must not interleave.
INSTALL_LOCK = "/tmp/lumiflare-package-install.lock"
# The unprivileged user that runs XScreenSaver for the check (made when first needed, removed at the end).
CHECK_USER = "lumiflare-packages"

options = argparse.Namespace()


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as stream:
        return re.search(r"project\(Lumiflare VERSION (\d+\.\d+\.\d+)", stream.read()).group(1)


def run(*command, timeout=120, check=True, env=None):
    completed = subprocess.run(command, capture_output=True, text=True, timeout=timeout, env=env,
                               stdin=subprocess.DEVNULL)
    if check and completed.returncode != 0:
        raise AssertionError(f"{' '.join(command)} exited {completed.returncode}:\n{completed.stdout}"
                             f"{completed.stderr}")
    return completed


def note(text):
    os.makedirs(options.artefacts, exist_ok=True)
    with open(os.path.join(options.artefacts, "notes.txt"), "a") as stream:
        stream.write(text + "\n")


def built_package(name):
    """The path of the package file `name` in the packages folder; a clear failure when it is not there."""
    path = os.path.join(options.packages, name)
    if not os.path.isfile(path):
        raise AssertionError(f"{path} is missing: scripts/package makes it")
    return path


def deb_path():
    arch = run("dpkg", "--print-architecture").stdout.strip()
    return built_package(f"{PACKAGE}_{project_version()}_{arch}.deb")


def zip_path():
    return built_package(f"{PACKAGE}-{project_version()}-windows.zip")


def deb_entries(path):
    """(mode, owner, path) of every member of the .deb's data, paths absolute and without a trailing slash."""
    entries = []
    for line in run("dpkg-deb", "-c", path).stdout.splitlines():
        fields = line.split(None, 5)
        name = fields[5].split(" -> ")[0]
        entries.append((fields[0], fields[1], "/" + name.lstrip("./").rstrip("/")))
    return entries


def deb_member(path, member):
    """The bytes of one file of the .deb's data."""
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", path], capture_output=True, check=True, timeout=60).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as archive:
        return archive.extractfile("." + member).read()


def entry_values(path, *keys):
    """The values of the lines `key=...` of the desktop entry at path, in the order the file gives them."""
    with open(path) as stream:
        return re.findall(rf"^(?:{'|'.join(keys)})=(.*)$", stream.read(), re.M)


def parents(path):
    result = set()
    while True:
        path = os.path.dirname(path)
        if path == "/":
            return result
        result.add(path)


class DebianPackage(unittest.TestCase):
    """The .deb as built, before anything installs it."""

    @classmethod
    def setUpClass(cls):
        cls.path = deb_path()

    def test_lintian_reports_no_errors(self):
        completed = run("lintian", "--pedantic", "--display-info", "--tag-display-limit", "0", self.path, check=False,
                        timeout=300)
        tags = [line for line in completed.stdout.splitlines() if re.match(r"^[EWIPX]: ", line)]
        for line in tags:
            note(f"lintian: {line}")
        errors = [line for line in tags if line.startswith("E: ")]
        self.assertEqual(errors, [], "lintian reports errors")
        # Exit 0 or 1 (tags found); anything else is lintian failing to look at the package at all.
        self.assertIn(completed.returncode, (0, 1), f"lintian failed:\n{completed.stderr}")

    def test_holds_exactly_the_hack_its_settings_manual_copyright_and_changelog(self):
        entries = deb_entries(self.path)
        files = {path: mode for mode, _, path in entries if not mode.startswith("d")}
        self.assertEqual(files, DEB_FILES, "files and modes of the package")
        directories = {path for mode, _, path in entries if mode.startswith("d") and path != "/"}
        expected_directories = set().union(*(parents(path) for path in DEB_FILES))
        self.assertEqual(directories, expected_directories, "the package's directories")
        self.assertEqual({owner for _, owner, _ in entries}, {"root/root"}, "owners")
        self.assertTrue(all(mode == "drwxr-xr-x" for mode, _, path in entries if path in directories),
                        "directory modes")

    def test_cmake_install_puts_the_same_files_under_its_prefix(self):
        with tempfile.TemporaryDirectory() as prefix:
            run("cmake", "--install", options.native_build, "--prefix", prefix, timeout=120)
            installed = set()
            for directory, _, names in os.walk(prefix):
                installed.update(os.path.join(directory, name)[len(prefix):] for name in names)

            def under_prefix(path):  # a path of the package, /usr/..., where this install puts it
                return path.replace("/usr/", prefix + "/", 1)

            hack, program = under_prefix(HACK), under_prefix(PROGRAM_LINK)
            entry = entry_values(under_prefix(SAVER_ENTRY), "TryExec", "Exec")
            window_entry = entry_values(under_prefix(WINDOW_ENTRY), "TryExec", "Exec")
            link = os.readlink(program)
        self.assertEqual(installed, {path.replace("/usr/", "/", 1) for path in DEB_FILES})
        # The desktop entries run the program where this prefix holds it; the link on the PATH is relative.
        self.assertEqual(entry, [hack, f"{hack} --root"])
        self.assertEqual(window_entry, [program, program])
        self.assertEqual(link, "../libexec/xscreensaver/lumiflare")

    def test_control_names_the_version_and_the_hack_s_libraries(self):
        fields = run("dpkg-deb", "-f", self.path, "Package", "Version", "Depends").stdout
        control = dict(re.findall(r"^(\w+): (.*)$", fields, re.M))
        self.assertEqual(control.get("Package"), PACKAGE)
        self.assertEqual(control.get("Version"), project_version())
        depends = {re.sub(r"\s*\(.*\)", "", part).strip() for part in control.get("Depends", "").split(",")}
        # Each library the hack links comes from a package named in Depends (dpkg-shlibdeps found them all).
        with tempfile.TemporaryDirectory() as scratch:
            hack = os.path.join(scratch, "lumiflare")
            with open(hack, "wb") as stream:
                stream.write(deb_member(self.path, HACK))
            needed = re.findall(r"^\s*NEEDED\s+(\S+)$", run("objdump", "-p", hack).stdout, re.M)
        self.assertTrue(needed, "the hack links no shared library")
        # libepoxy loads libGL at run time; the hack records it as needed so that its package is a dependency too.
        self.assertIn("libGL.so.1", needed, "libGL is not recorded as needed")
        for library in needed:
            owners = run("dpkg", "-S", f"*/{library}", check=False).stdout
            packages = {line.split(":")[0] for line in owners.splitlines() if ":" in line}
            self.assertTrue(packages & depends, f"{library} (from {sorted(packages)}) is not in Depends: {depends}")

    def test_changelog_and_manual_are_compressed_without_name_or_time_and_name_this_version(self):
        for member in ("/usr/share/doc/lumiflare/changelog.gz", "/usr/share/man/man6/lumiflare.6.gz"):
            data = deb_member(self.path, member)
            # gzip header: magic, method, flags (0x08: a file name follows), mtime (4 bytes), extra flags (2: -9).
            self.assertEqual(data[:3], b"\x1f\x8b\x08", f"{member} is gzip")
            self.assertEqual(data[3] & 0x08, 0, f"{member} carries a file name")
            self.assertEqual(data[4:8], b"\0\0\0\0", f"{member} carries a time stamp")
            self.assertEqual(data[8], 2, f"{member} is not compressed with -9")
        changelog = gzip.decompress(deb_member(self.path, "/usr/share/doc/lumiflare/changelog.gz")).decode()
        self.assertRegex(changelog.splitlines()[0], rf"^lumiflare \({re.escape(project_version())}\) ",
                         "the changelog's latest entry is this version")
        manual = gzip.decompress(deb_member(self.path, "/usr/share/man/man6/lumiflare.6.gz")).decode()
        self.assertRegex(manual, rf'(?m)^\.TH \S+ 6 "{re.escape(project_version())}"',
                         "the manual page is in section 6 and names this version")

    def test_copyright_file_carries_the_licence(self):
        copyright_text = deb_member(self.path, "/usr/share/doc/lumiflare/copyright").decode()
        with open(os.path.join(ROOT, "LICENSE")) as stream:
            licence = stream.read()
        self.assertIn("License: Expat", copyright_text)
        self.assertIn("Copyright: 2026 The Lumiflare developers", copyright_text)
        # The licence's paragraphs, unwrapped, are the copyright file's licence paragraph, unwrapped.
        body = licence[licence.index("Permission is hereby granted"):]
        field = copyright_text[copyright_text.rindex("License: Expat\n") + len("License: Expat\n"):]
        unwrap = lambda text: " ".join(text.replace("\n .\n", " ").split())  # noqa: E731
        self.assertEqual(unwrap(field), unwrap(body))


class ReleaseNotes(unittest.TestCase):
    """CHANGELOG.md is kept with the version: its latest release is this version, as the Debian changelog's is."""

    def test_changelog_s_latest_release_is_this_version(self):
        with open(os.path.join(ROOT, "CHANGELOG.md")) as stream:
            releases = re.findall(r"^## \[(\d+\.\d+\.\d+)\] - \d{4}-\d{2}-\d{2}$", stream.read(), re.M)
        self.assertTrue(releases, "CHANGELOG.md has no release heading '## [X.Y.Z] - YYYY-MM-DD'")
        self.assertEqual(releases[0], project_version(), "CHANGELOG.md's latest release is not CMakeLists.txt's version")
        with open(os.path.join(ROOT, "packaging", "debian", "changelog")) as stream:
            debian = re.match(r"lumiflare \((\S+)\)", stream.read())
        self.assertEqual(debian and debian.group(1), releases[0], "the two changelogs name different versions")


@contextlib.contextmanager
def install_lock():
    with open(INSTALL_LOCK, "a") as stream:
        fcntl.flock(stream, fcntl.LOCK_EX)
        try:
            yield
        finally:
            fcntl.flock(stream, fcntl.LOCK_UN)


def privileged(*command):
    """The command as root: directly when this is root, else through sudo without a password."""
    return list(command) if os.geteuid() == 0 else ["sudo", "-n", *command]


def apt(action, *arguments):
    """apt-get as root, waiting for the package database while another apt or dpkg holds it (a shared machine)."""
    return privileged("apt-get", action, "-y", "-q", "--no-install-recommends", "-o", "DPkg::Lock::Timeout=300",
                      *arguments)


def can_install():
    if os.geteuid() == 0:
        return True, ""
    if shutil.which("sudo") and subprocess.run(["sudo", "-n", "true"], capture_output=True).returncode == 0:
        return True, ""
    return False, "installing needs root or sudo without a password: the install, run and removal cases are skipped"


def package_state():
    """dpkg's state of the package ("installed", "unpacked", "config-files", ...; "not-installed" when unknown)."""
    completed = run("dpkg-query", "-W", "-f", "${db:Status-Status}", PACKAGE, check=False)
    return completed.stdout.strip() if completed.returncode == 0 and completed.stdout.strip() else "not-installed"


def leave_machine_copy_alone():
    """Skips the calling class where the machine had the package before this run: its copy is never replaced or
    removed by a check."""
    if options.machine_copy != "not-installed":
        raise unittest.SkipTest(f"{PACKAGE} was on this machine before the check (dpkg: {options.machine_copy}); "
                                f"its install, run and removal cases are skipped to leave it as it is "
                                f"(`sudo apt remove {PACKAGE}` first to run them)")


def installed_version():
    if package_state() != "installed":
        return None
    return run("dpkg-query", "-W", "-f", "${Version}", PACKAGE).stdout.strip()


def hack_frames(display, frames, shot, seed, env):
    command = [HACK, "--seed", str(seed), "--frames", str(frames), "--screenshot", shot]
    completed = subprocess.run(command, env=dict(env, DISPLAY=display), capture_output=True, text=True,
                               timeout=120, stdin=subprocess.DEVNULL)
    return completed


def readme_programs_entry():
    """The programs entry that the README's install section tells users to add to ~/.xscreensaver."""
    with open(os.path.join(ROOT, "README.md")) as stream:
        match = re.search(r'^ +(GL: +"Lumiflare" +lumiflare --root +\\n\\)$', stream.read(), re.M)
    if match is None:
        raise AssertionError("README.md gives no programs entry for lumiflare")
    return match.group(1)


@contextlib.contextmanager
def xscreensaver_user_home(entry):
    """A user of the check's own (XScreenSaver runs no hack as root) and a home whose ~/.xscreensaver is what a user
    has after following the README: the system's whole list as xscreensaver-settings writes it, with `entry` added
    after the line "programs:", and that first entry chosen."""
    try:
        user = pwd.getpwnam(CHECK_USER)
    except KeyError:
        run("useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin",
            CHECK_USER)
        options.created_users.append(CHECK_USER)  # removed again when the checks end
        user = pwd.getpwnam(CHECK_USER)
    with open("/etc/X11/app-defaults/XScreenSaver") as stream:
        defaults = stream.read()
    programs = re.search(r"^\*programs:.*?(?=\n\s*\n)", defaults, re.S | re.M).group(0)[1:].split("\n")
    programs.insert(1, "  " + entry)
    home = tempfile.mkdtemp(prefix="lumiflare-xscreensaver-")
    try:
        with open(os.path.join(home, ".xscreensaver"), "w") as stream:
            stream.write("mode:\t\tone\nselected:\t0\nsplash:\t\tFalse\nlock:\t\tFalse\nfade:\t\tFalse\n"
                         + "\n".join(programs) + "\n\n")
        for path in (home, os.path.join(home, ".xscreensaver")):
            os.chown(path, user.pw_uid, user.pw_gid)
        os.chmod(home, 0o755)
        yield user, home
    finally:
        shutil.rmtree(home, ignore_errors=True)


def as_user(user, env, *command, log=os.devnull):
    with open(log, "ab") as output:
        return subprocess.Popen(command, env=env, user=user.pw_uid, group=user.pw_gid, extra_groups=[], cwd="/",
                                stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)


def as_user_run(user, env, *command):
    return subprocess.run(command, env=env, user=user.pw_uid, group=user.pw_gid, extra_groups=[], cwd="/",
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=30).returncode


def processes_of(uid, executable=None):
    """The pids of the user's processes (those running `executable`, when given)."""
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            if os.stat(f"/proc/{name}").st_uid != uid:
                continue
            if executable is None or os.readlink(f"/proc/{name}/exe") == executable:
                pids.append(int(name))
        except OSError:
            continue
    return pids


def end_processes_of(uid):
    """Ends what XScreenSaver left of the check's user (the check's own user runs nothing else), one by one."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in processes_of(uid):
            with contextlib.suppress(OSError):
                os.kill(pid, sig)
        if wait_until(lambda: not processes_of(uid), 5):
            return


class InstalledPackage(unittest.TestCase):
    """The .deb installed on this machine with apt as the README says, used, and removed; the cases run in their
    numbered order."""

    @classmethod
    def setUpClass(cls):
        allowed, reason = can_install()
        if not allowed:
            raise unittest.SkipTest(reason)
        leave_machine_copy_alone()
        cls.path = deb_path()
        cls.lock = install_lock()
        cls.lock.__enter__()
        cls.entries = deb_entries(cls.path)
        cls.install = run(*apt("install", os.path.abspath(cls.path)), check=False, timeout=600)

    @classmethod
    def tearDownClass(cls):
        # Whatever happened above (a failed install leaves it unpacked), the machine is left without the package.
        if package_state() != "not-installed":
            run(*apt("purge", PACKAGE), check=False, timeout=600)
        cls.lock.__exit__(None, None, None)

    def test_1_installs_with_apt_and_registers_every_file(self):
        self.assertEqual(self.install.returncode, 0, f"apt-get install failed:\n{self.install.stdout}"
                         f"{self.install.stderr}")
        self.assertEqual(installed_version(), project_version())
        listed = set(run("dpkg", "-L", PACKAGE).stdout.split())
        for path in DEB_FILES:
            self.assertIn(path, listed, "dpkg -L lists the file")
            self.assertTrue(os.path.isfile(path), f"{path} is installed")

    def test_2_installed_hack_prints_the_version(self):
        completed = run(HACK, "--version")
        self.assertEqual(completed.stdout.strip(), f"lumiflare {project_version()}")
        # The same program by its name on the PATH, as a shell, swayidle and the window's desktop entry start it.
        self.assertEqual(shutil.which("lumiflare", path="/usr/bin"), PROGRAM_LINK)
        self.assertEqual(os.path.realpath(PROGRAM_LINK), HACK)
        completed = run("lumiflare", "--version")
        self.assertEqual(completed.stdout.strip(), f"lumiflare {project_version()}")

    def test_2_window_entry_validates_and_names_the_program_and_its_icon(self):
        completed = run("desktop-file-validate", WINDOW_ENTRY, check=False)
        self.assertEqual((completed.returncode, completed.stdout + completed.stderr), (0, ""),
                         "desktop-file-validate on the window's entry")
        self.assertEqual(entry_values(WINDOW_ENTRY, "TryExec", "Exec", "Icon"),
                         [PROGRAM_LINK, PROGRAM_LINK, "lumiflare"])
        self.assertTrue(os.path.isfile(APP_ICON), "no icon named lumiflare")

    def test_3_installed_hack_draws_the_scene_on_a_private_display(self):
        server, display = start_xvfb(((1024, 768),), False)
        try:
            env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "XAUTHORITY")}
            os.makedirs(options.artefacts, exist_ok=True)
            best_sparks = 0.0
            # The eight rockets launch together, so the sky can be dark in one frame: a few frame counts are shot.
            for frames in (90, 180):
                shot = os.path.join(options.artefacts, f"installed-hack-{frames}.png")
                completed = hack_frames(display, frames, shot, 7, env)
                self.assertEqual(completed.returncode, 0, f"--frames {frames} failed:\n{completed.stderr}")
                self.assertTrue(os.path.isfile(shot), f"--frames {frames} wrote no screenshot:\n{completed.stderr}")
                picture = Picture.load(shot)
                self.assertGreater(picture.width * picture.height, 0, "an empty screenshot")
                water = picture.crop_relative(0.0, 0.75, 1.0, 1.0)
                # The lit water: many shades and not dark (a black or flat frame is not the scene).
                self.assertGreater(water.mean(), 25, f"frame {frames}: the water band is dark")
                self.assertGreater(water.distinct_colours(), 50, f"frame {frames}: the water band is flat")
                sky = picture.crop_relative(0.0, 0.0, 1.0, 0.5)
                # The black sky: dark but for the sparks.
                self.assertLess(sky.mean(), 60, f"frame {frames}: the sky band is not the black sky")
                best_sparks = max(best_sparks, sky.bright_fraction(150))
            note(f"installed hack: largest share of bright pixels in the sky band {best_sparks:.4f}")
            self.assertGreater(best_sparks, 0.0005, "no sparks in the sky band in any of the frames")
        finally:
            server.kill()
            server.wait()

    def test_4_xscreensaver_runs_it_from_the_readme_s_programs_entry(self):
        if os.geteuid() != 0:
            self.skipTest("XScreenSaver refuses to run hacks as root: the check runs it as a user of its own, which "
                          "needs root")
        entry = readme_programs_entry()
        with xscreensaver_user_home(entry) as (user, home):
            server, display = start_xvfb(((1024, 768),), False)
            try:
                env = {"HOME": home, "USER": user.pw_name, "LOGNAME": user.pw_name, "DISPLAY": display,
                       "PATH": "/usr/local/bin:/usr/bin:/bin"}
                daemon = as_user(user, env, "xscreensaver", "-no-splash", "-verbose",
                                 log=os.path.join(options.artefacts, "xscreensaver.log"))
                try:
                    started = wait_until(lambda: as_user_run(user, env, "xscreensaver-command", "-time") == 0, 15)
                    self.assertTrue(started, "xscreensaver did not start on the private display")
                    self.assertEqual(as_user_run(user, env, "xscreensaver-command", "-activate"), 0)
                    # XScreenSaver finds the hack by its name in its folder of hacks, as the entry gives it.
                    hack = wait_until(lambda: processes_of(user.pw_uid, HACK), 20)
                    self.assertTrue(hack, "xscreensaver did not run the installed hack")
                    self.check_scene_on_screen(env)
                finally:
                    as_user_run(user, env, "xscreensaver-command", "-exit")
                    wait_until(lambda: daemon.poll() is not None, 5)
                    end_processes_of(user.pw_uid)
                    daemon.wait(timeout=10)
            finally:
                server.kill()
                server.wait()

    def check_scene_on_screen(self, env):
        """Shots of the whole screen: the lit water in every one, sparks in the sky in some (within 15 s)."""
        sparks = 0.0
        deadline = time.monotonic() + 15
        screen = RootScreen(env, os.path.join(options.artefacts, "xscreensaver"))
        while time.monotonic() < deadline and (screen.screenshots < 3 or sparks <= 0.0005):
            picture = screen.screenshot("screen")
            water = picture.crop_relative(0.0, 0.75, 1.0, 1.0)
            if water.mean() > 25 and water.distinct_colours() > 50:
                sparks = max(sparks, picture.crop_relative(0.0, 0.0, 1.0, 0.5).bright_fraction(150))
            time.sleep(0.5)
        note(f"xscreensaver: largest share of bright pixels in the sky band {sparks:.4f} in {screen.screenshots} "
             "shots")
        self.assertGreater(sparks, 0.0005, "the screen did not show the scene (lit water, sparks in the sky)")

    def test_5_removal_leaves_none_of_its_files(self):
        # A plain removal, not a purge: the package has no configuration files to keep, so it goes whole.
        run(*apt("remove", PACKAGE), timeout=600)
        self.assertEqual(package_state(), "not-installed", "dpkg still knows the package after apt-get remove")
        for mode, _, path in self.entries:
            if not mode.startswith("d"):
                self.assertFalse(os.path.lexists(path), f"{path} is left after the removal")
            elif os.path.isdir(path):
                # A directory may stay only where another package owns it too (XScreenSaver's, /usr/share/...).
                owners = run("dpkg-query", "-S", path, check=False)
                self.assertEqual(owners.returncode, 0, f"{path} is left after the removal and no package owns it")


class WindowsArchive(unittest.TestCase):
    """The Windows release archive and the saver in it."""

    @classmethod
    def setUpClass(cls):
        cls.path = zip_path()
        with zipfile.ZipFile(cls.path) as archive:
            cls.names = archive.namelist()
            cls.members = {name: archive.read(name) for name in cls.names}

    def test_holds_the_saver_how_to_install_it_and_the_licence(self):
        self.assertEqual(sorted(self.names), sorted(ZIP_FILES), "the archive's files, at its top")
        saver = self.members["lumiflare.scr"]
        self.assertEqual(saver[:2], b"MZ", "lumiflare.scr is a Windows executable")
        pe = int.from_bytes(saver[0x3C:0x40], "little")
        self.assertEqual(saver[pe:pe + 6], b"PE\0\0\x4c\x01", "a 32-bit x86 image")
        with open(os.path.join(ROOT, "LICENSE"), "rb") as stream:
            licence = stream.read()
        self.assertEqual(self.members["LICENSE.txt"], licence.replace(b"\n", b"\r\n"),
                         "LICENSE.txt is the licence with Windows line ends")
        readme = self.members["README.txt"].decode("ascii")
        self.assertNotIn("\n", readme.replace("\r\n", ""), "README.txt has Windows line ends")
        # One text for the archive and the installed copy: it tells both ways of installing and of removing.
        for words in ("Install", "Test", "Preview", "LICENSE.txt", project_version(),
                      "Lumiflare Screensaver (Demo Version)", f"lumiflare-{project_version()}-setup.exe",
                      "Apps & features"):
            self.assertIn(words, readme)

    def test_saver_s_manifest_names_this_version(self):
        # The application manifest is embedded as it is written: its identity carries the four-part version.
        identity = f'name="Lumiflare.Screensaver" version="{project_version()}.0"'.encode()
        self.assertIn(identity, self.members["lumiflare.scr"], "the embedded manifest's assembly identity")

    def read_version_info(self, path):
        reader = os.path.join(options.windows_build, "package-check", "version_info_reader.exe")
        self.assertTrue(os.path.isfile(reader), f"{reader} is missing: the Windows build makes it")
        windows_path = "Z:" + os.path.abspath(path).replace("/", "\\")
        completed = run(os.path.join(ROOT, "scripts", "wine-run"), "--prefix",
                        os.path.join(options.windows_build, "wine", "prefix"), reader, windows_path, check=False,
                        timeout=300)
        return completed.returncode, dict(re.findall(r"^([\w.]+)=(.*?)\r?$", completed.stdout, re.M))

    def test_saver_carries_the_version_resource(self):
        version = project_version()
        with open(os.path.join(ROOT, "LICENSE")) as stream:
            copyright_line = re.search(r"^Copyright .*$", stream.read(), re.M).group(0)
        with tempfile.TemporaryDirectory() as scratch:
            saver = os.path.join(scratch, "lumiflare.scr")
            with open(saver, "wb") as stream:
                stream.write(self.members["lumiflare.scr"])
            code, fields = self.read_version_info(saver)
        self.assertEqual(code, 0, "the version resource could not be read")
        expected = {
            "fixed.file": f"{version}.0",
            "fixed.product": f"{version}.0",
            "fixed.type": "1",  # VFT_APP
            "translation": "040904b0",  # US English, Unicode
            "string.ProductName": "Lumiflare",
            "string.FileDescription": "Lumiflare Screensaver (Demo Version)",
            "string.FileVersion": version,
            "string.ProductVersion": version,
            "string.LegalCopyright": copyright_line,
            "string.OriginalFilename": "lumiflare.scr",
        }
        for key, value in expected.items():
            self.assertEqual(fields.get(key), value, key)

    def test_reader_refuses_a_file_without_version_resource(self):
        with tempfile.TemporaryDirectory() as scratch:
            readme = os.path.join(scratch, "README.txt")
            with open(readme, "wb") as stream:
                stream.write(self.members["README.txt"])
            code, fields = self.read_version_info(readme)
        self.assertEqual(code, 1)
        self.assertEqual(fields, {})


class WebArchive(unittest.TestCase):
    """The web release archive and the page in it."""

    @classmethod
    def setUpClass(cls):
        cls.path = built_package(f"{PACKAGE}-{project_version()}-web.zip")
        with zipfile.ZipFile(cls.path) as archive:
            cls.names = archive.namelist()
            cls.members = {name: archive.read(name) for name in cls.names}

    def test_holds_the_page_s_files_and_the_licence(self):
        self.assertEqual(sorted(self.names), sorted(WEB_ZIP_FILES), "the archive's files, at its top")
        # The WebAssembly inside the script ("\0asm" in base64), so that the page runs opened from a file too.
        self.assertIn(b"base64,AGFzbQ", self.members["lumiflare.js"], "lumiflare.js holds its WebAssembly")
        self.assertIn(b'<script src="lumiflare.js"', self.members["index.html"], "the page loads lumiflare.js")
        kept = re.search(rb"const FILES = \[([^\]]*)\]", self.members["service_worker.js"])
        self.assertIsNotNone(kept, "the service worker lists no files")
        self.assertEqual(sorted(re.findall(rb"'([^']+)'", kept.group(1))),
                         sorted(name.encode() for name in WEB_ZIP_FILES - {"service_worker.js", "LICENSE.txt"}),
                         "the service worker keeps the archive's files for offline use")
        served = os.path.join(ROOT, "build", "web", "page")  # the folder scripts/run --web serves
        if os.path.isdir(served):
            for name in os.listdir(served):
                with open(os.path.join(served, name), "rb") as stream:
                    self.assertEqual(self.members.get(name), stream.read(), f"{name} differs from scripts/run --web's")
            self.assertEqual(sorted(os.listdir(served) + ["LICENSE.txt"]), sorted(self.names),
                             "scripts/run --web serves other files than the archive holds")
        with open(os.path.join(ROOT, "LICENSE"), "rb") as stream:
            self.assertEqual(self.members["LICENSE.txt"], stream.read(), "LICENSE.txt is the licence")

    def test_the_unpacked_page_draws_its_frames(self):
        if not os.path.isdir(os.path.join(os.path.dirname(WEB_DRIVER), "node_modules", "puppeteer-core")):
            self.skipTest("no browser driver: npm ci --prefix tests/e2e/web")
        with tempfile.TemporaryDirectory() as scratch:
            with zipfile.ZipFile(self.path) as archive:
                archive.extractall(scratch)
            shot = os.path.join(scratch, "frame.png")
            run("node", WEB_DRIVER, "shot", scratch, "seed=3&frames=60", shot, "512", "384", timeout=180)
            picture = Picture.load(shot)
        self.assertEqual((picture.width, picture.height), (512, 384))
        water = picture.crop_relative(0.0, 0.8, 1.0, 1.0)
        self.assertTrue(water.mean() > 25 and water.distinct_colours() > 50, "the unpacked page shows no lit water")


def each_test(suite):
    """The cases of a suite of suites, in order."""
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from each_test(test)
        else:
            yield test


class CountingResult(unittest.TextTestResult):
    def addSuccess(self, test):
        super().addSuccess(test)
        self.passed = getattr(self, "passed", 0) + 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--packages", default=os.path.join(ROOT, "build", "packages"))
    parser.add_argument("--native-build", default=os.path.join(ROOT, "build", "native"))
    parser.add_argument("--windows-build", default=os.path.join(ROOT, "build", "windows"))
    parser.add_argument("--artefacts", default=os.path.join(ROOT, "build", "packages-check"))
    parser.add_argument("--only", action="append", metavar="NAME", help="run only the cases whose id contains NAME")
    parser.parse_args(namespace=options)
    # What this run changes on the machine is undone at its end; what was there before is left alone.
    options.machine_copy = package_state()
    options.created_users = []
    shutil.rmtree(options.artefacts, ignore_errors=True)
    # The check modules import this file's helpers as check_packages; run as a script, it is __main__.
    sys.modules.setdefault("check_packages", sys.modules[__name__])
    loader = unittest.TestLoader()
    modules = [sys.modules[__name__], *(importlib.import_module(name) for name in CHECK_MODULES)]
    tests = [test for module in modules for test in each_test(loader.loadTestsFromModule(module))
             if not options.only or any(name in test.id() for name in options.only)]
    unmatched = [name for name in options.only or () if not any(name in test.id() for test in tests)]
    if unmatched:
        parser.error(f"no case matches: {', '.join(unmatched)}")
    try:
        result = unittest.TextTestRunner(resultclass=CountingResult, verbosity=2, stream=sys.stdout).run(
            unittest.TestSuite(tests))
    finally:
        for user in options.created_users:
            run("userdel", user, check=False)
    failed = len(result.failures) + len(result.errors)
    print(f"packages: {getattr(result, 'passed', 0)} passed, {failed} failed, {len(result.skipped)} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
