"""The Windows installer, lumiflare-<version>-setup.exe, run under Wine in fresh prefixes of its own
(build/installer-check/<case>, each made for its class):

  InstallerFile            its version resource (read as the file's properties read it) and the saver's icon; its
                           manifest asks for administrator rights
  SilentInstall32          32-bit Windows: /S puts lumiflare.scr (the zip's program) in System32 and the texts and
                           the uninstaller in Program Files\\Lumiflare, and nothing else; the uninstall entry's
                           values; the saver runs from System32 and draws the scene; /S uninstalls all of it
  SilentInstall64          64-bit Windows: the saver in SysWOW64 and nowhere else, the 32-bit entry, and /SETSAVER
                           naming SysWOW64; the uninstall leaves nothing
  CurrentSaverSetting      the finish page's check box (on for a first install) and /SETSAVER make it the current
                           saver and keep the timeout and password setting; on a wizard's upgrade the box starts as
                           the setting is; the uninstaller clears only its own setting
  UpgradeAndDowngrade      a newer installer over an older one: one entry, the new file; an older one is refused
  RefusedRuns              no administrator rights, a system folder (or Program Files) that cannot be written, the
                           saver running: the exit code of each, nothing changed in the prefix, and the message box
                           that says which (read with tesseract); UpgradeAndDowngrade reads the downgrade's too
  HostileUse32, HostileUse64  in a 32- and a 64-bit prefix: the uninstaller run from another folder, installs into
                           a folder with the user's files, an upgrade of a copy in another folder, a second set-up
                           or uninstaller beside a running one, refused switches, /s and a nested /D=: nothing of the
                           user's is overwritten or deleted, refused runs change nothing, each ends with its code

Pages, message boxes and the saver are awaited by what they show (the page's words, read with tesseract; the
saver's window), never for a fixed time.

One of check_packages.py's check modules: its load_tests names the classes that join the suite.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import unittest
import zipfile

import check_packages as packages
from wine_prefix import WinePrefix, decode_reg_data

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from display import RootScreen, capture_window, check_display, wait_until  # noqa: E402

SCRIPT = os.path.join(ROOT, "packaging", "windows", "lumiflare.nsi")
ICON = os.path.join(ROOT, "resources", "lumiflare.ico")
# The list of programs, under HKLM\Software (or its 32-bit view, HKLM\Software\Wow6432Node, on 64-bit Windows).
UNINSTALL_PATH = r"Microsoft\Windows\CurrentVersion\Uninstall"
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
INSTALL_DIR = r"C:\Program Files\Lumiflare"
SYSTEM32 = r"C:\windows\system32"
SYSWOW64 = r"C:\windows\SysWOW64"
# The installer's exit codes (the head of packaging/windows/lumiflare.nsi).
EXIT_NEWER_INSTALLED, EXIT_NOT_ADMIN, EXIT_IN_USE, EXIT_CANNOT_WRITE = 3, 5, 32, 82
EXIT_FOLDER_NOT_OURS, EXIT_BAD_SWITCH, EXIT_NOT_INSTALLED_HERE, EXIT_BUSY = 80, 87, 161, 170
# Rounds of two silent set-ups started together (HostileUse32.test_4).
CONCURRENT_ROUNDS = 100
# Words of the wizard's pages, read to know which one shows: the welcome page, the licence (after which the
# section's checks run), the finish page.
WELCOME, LICENCE, FINISH = "Welcome to", "License Agreement", "Completing"
# The title of the saver's windows (/s, /t).
SAVER_WINDOW = "Lumiflare Screensaver (Demo Version)"
# The uninstaller, run in place (_?=) so that its exit code is its own: without it, it goes on in a copy of itself
# and its first process exits at once with 0. The command line must reach it as written (command_line_runner).
UNINSTALL_IN_PLACE = rf'"{INSTALL_DIR}\uninstall.exe" /S _?={INSTALL_DIR}'

options = packages.options  # check_packages.py's command line: packages, windows_build, artefacts


def load_tests(loader, tests, pattern):
    """The classes of these checks (PrefixCase and InstalledFilesCase are their bases), in this order."""
    classes = (InstallerFile, SilentInstall32, SilentInstall64, CurrentSaverSetting, UpgradeAndDowngrade, RefusedRuns,
               HostileUse32, HostileUse64)
    return unittest.TestSuite(loader.loadTestsFromTestCase(checks) for checks in classes)


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as stream:
        return re.search(r"project\(Lumiflare VERSION (\d+\.\d+\.\d+)", stream.read()).group(1)


def copyright_line():
    with open(os.path.join(ROOT, "LICENSE")) as stream:
        return re.search(r"^Copyright .*$", stream.read(), re.M).group(0)


def installer_path():
    path = os.path.join(options.packages, f"lumiflare-{project_version()}-setup.exe")
    if not os.path.isfile(path):
        raise AssertionError(f"{path} is missing: scripts/package makes it")
    return path


def package_check_program(name):
    path = os.path.join(options.windows_build, "package-check", name)
    if not os.path.isfile(path):
        raise AssertionError(f"{path} is missing: the Windows build makes it")
    return path


def zip_members():
    path = os.path.join(options.packages, f"lumiflare-{project_version()}-windows.zip")
    with zipfile.ZipFile(path) as archive:
        return {name: archive.read(name) for name in archive.namelist()}


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def without_link_time(image):
    """A PE image less the two fields that each strip rewrites (the link time stamp and the checksum): two strips of
    one program compare equal."""
    pe = int.from_bytes(image[0x3C:0x40], "little")
    data = bytearray(image)
    data[pe + 8:pe + 12] = bytes(4)
    data[pe + 24 + 64:pe + 24 + 68] = bytes(4)
    return bytes(data)


def make_installer(version, saver, output):
    """An installer of another version from the same script (an older release, as the upgrade checks need)."""
    files = os.path.join(options.windows_build, "package-files")
    completed = subprocess.run(["makensis", "-V2", f"-DVERSION={version}", f"-DCOPYRIGHT={copyright_line()}",
                                f"-DSAVER={saver}", f"-DFILES={files}", f"-DOUTFILE={output}", SCRIPT],
                               capture_output=True, text=True, timeout=300)
    if completed.returncode != 0:
        raise AssertionError(f"makensis failed:\n{completed.stdout}{completed.stderr}")
    return output


def snapshot_difference(before, after):
    """What changed between two WinePrefix.snapshot()s, as readable lines (none when they are the same)."""
    lines = []
    (files_before, keys_before), (files_after, keys_after) = before, after
    lines += [f"file added: {name}" for name in sorted(set(files_after) - set(files_before))]
    lines += [f"file removed: {name}" for name in sorted(set(files_before) - set(files_after))]
    lines += [f"file changed: {name}" for name in sorted(set(files_before) & set(files_after))
              if files_before[name] != files_after[name]]
    lines += [f"key added: {key} {keys_after[key]}" for key in sorted(set(keys_after) - set(keys_before))]
    lines += [f"key removed: {key}" for key in sorted(set(keys_before) - set(keys_after))]
    for key in sorted(set(keys_before) & set(keys_after)):
        if keys_before[key] != keys_after[key]:
            lines.append(f"values changed: {key}: {keys_before[key]} -> {keys_after[key]}")
    return lines


def note(text):
    os.makedirs(options.artefacts, exist_ok=True)
    with open(os.path.join(options.artefacts, "notes.txt"), "a") as stream:
        stream.write(text + "\n")


class PrefixCase(unittest.TestCase):
    """A class whose cases share one fresh prefix (ARCH, the entry in the registry view ENTRY_VIEW) made in
    setUpClass; the cases run in their numbered order."""
    ARCH = "win32"
    ENTRY_VIEW = ""

    @classmethod
    def setUpClass(cls):
        cls.setup = installer_path()
        cls.prefix = WinePrefix(os.path.join(options.windows_build, "..", "installer-check", cls.__name__),
                                cls.ARCH)
        cls.runner = windows_path(package_check_program("command_line_runner.exe"))

    @classmethod
    def tearDownClass(cls):
        cls.prefix.close()

    def install(self, *switches, setup=None, **arguments):
        return self.prefix.run(windows_path(setup or self.setup), "/S", *switches, **arguments)[0]

    def uninstall(self, *runner_switches, **arguments):
        """The uninstaller run in place, with its own exit code."""
        return self.prefix.run(self.runner, *runner_switches, UNINSTALL_IN_PLACE, **arguments)[0]

    def uninstall_as_listed(self):
        """The system's list's quiet uninstall command, as it runs it (the uninstaller removes itself); then the
        restart Windows also gives it: it deletes the uninstaller's copy of itself in Temp, which the uninstaller
        leaves to the next restart (PendingFileRenameOperations)."""
        command = self.entry()["QuietUninstallString"]
        program, switches = re.match(r'^"([^"]+)" (.*)$', command).groups()
        code, output = self.prefix.run(program, *switches.split())
        self.assertEqual(code, 0, f"{command}: {output}")
        self.prefix.wine("wineboot", "--restart")

    def entry(self):
        key = f"HKLM\\Software\\{self.ENTRY_VIEW}{UNINSTALL_PATH}\\Lumiflare"
        registry = {name.lower(): values for name, values in self.prefix.registry().items()}
        return {name: decode_reg_data(data) for name, data in registry.get(key.lower(), {}).items()}

    def message_of(self, *command, pages=(), words, answer="Return", command_prefix=(), version=None, kind="Setup"):
        """Runs `command` (the installer of `version`, default this one, with its windows; kind "Uninstall": its
        uninstaller), passes the pages that show the texts `pages` with Return, waits until its windows show `words`
        (read with tesseract), and answers with the key `answer`; (exit code, the text in one line)."""
        artefacts = os.path.join(options.artefacts, "messages")
        os.makedirs(artefacts, exist_ok=True)
        program = self.prefix.start(*command, log=os.path.join(artefacts, "setup.log"), command_prefix=command_prefix)
        title = f"Lumiflare {version or project_version()} {kind}"
        try:
            self.pass_pages(title, pages, artefacts)
            text = self.wait_for_text(title, words, artefacts)
            subprocess.run(["xdotool", "key", answer], env=self.prefix.env, check=True, timeout=20)
            return program.wait(timeout=60), text
        finally:
            if program.poll() is None:
                program.kill()
                program.wait(timeout=30)

    def pass_pages(self, title, pages, artefacts):
        """For each text of `pages`: waits until a window titled `title` shows it, then presses Return (the page's
        default button)."""
        for words in pages:
            self.wait_for_text(title, words, artefacts)
            subprocess.run(["xdotool", "key", "Return"], env=self.prefix.env, check=True, timeout=20)

    def wait_for_text(self, title, words, artefacts, seconds=180):
        """The text of every visible window titled `title` (in one line), once it holds `words`; fails with what it
        read last when it does not within `seconds`."""
        read = [""]

        def shown():
            read[0] = " ".join(" ".join(self.window_text(window, artefacts) for window in self.window_named(title))
                               .split())
            return words in read[0]

        self.assertTrue(wait_until(shown, seconds, interval=0.5), f"no window {title!r} shows {words!r}; last read: "
                        f"{read[0]!r}")
        return read[0]

    def wait_for_window(self, name, seconds=90):
        """Waits until a window whose title starts with `name` is visible (a program that has started and drawn)."""
        self.assertTrue(wait_until(lambda: self.window_named(name), seconds), f"no window {name!r}")

    def window_named(self, name):
        completed = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(name)}"],
                                   env=self.prefix.env, capture_output=True, text=True, timeout=20)
        return completed.stdout.split()

    def window_text(self, window, artefacts):
        shot = os.path.join(artefacts, f"window-{window}.png")
        try:
            capture_window(self.prefix.env, shot, window)
        except subprocess.CalledProcessError:
            return ""  # the window went while it was read
        # Grey and three times the size: tesseract reads the dialog font reliably so.
        subprocess.run(["convert", shot, "-colorspace", "Gray", "-resize", "300%", shot], check=True, timeout=30)
        # One thread: several checks read at once on a loaded machine, and tesseract's threads would crowd each other
        # out. A read that takes too long counts as nothing read yet (the caller polls).
        try:
            return subprocess.run(["tesseract", shot, "-"], capture_output=True, text=True, timeout=120,
                                  env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout
        except subprocess.TimeoutExpired:
            return ""

    def assertUnchanged(self, before, what):
        self.assertEqual(snapshot_difference(before, self.prefix.snapshot()), [], f"{what} changed the prefix")


class InstallerFile(unittest.TestCase):
    """The installer as built, before it runs."""

    @classmethod
    def setUpClass(cls):
        cls.path = installer_path()
        with open(cls.path, "rb") as stream:
            cls.image = stream.read()

    def test_is_a_32_bit_program_whose_manifest_asks_for_administrator_rights(self):
        pe = int.from_bytes(self.image[0x3C:0x40], "little")
        self.assertEqual(self.image[pe:pe + 6], b"PE\0\0\x4c\x01", "a 32-bit x86 image")
        self.assertRegex(self.image, rb'<requestedExecutionLevel level="requireAdministrator"',
                         "the manifest asks for administrator rights")

    def test_carries_the_saver_s_icon(self):
        # Each image of the icon file is one icon resource of the program, byte for byte.
        with open(ICON, "rb") as stream:
            icon = stream.read()
        count = struct.unpack_from("<H", icon, 4)[0]
        self.assertGreater(count, 0)
        for index in range(count):
            width, height, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", icon, 6 + 16 * index)
            self.assertIn(icon[offset:offset + size], self.image, f"the {width or 256} x {height or 256} x {bits} "
                          "image of resources/lumiflare.ico")

    def test_readme_s_windows_section_gives_the_installer_first_and_the_zip_second(self):
        with open(os.path.join(ROOT, "README.md")) as stream:
            readme = stream.read()
        section = re.search(r"^### On Windows\n(.*?)(?=^#)", readme, re.M | re.S).group(1)
        installer, archive = section.find("lumiflare-<version>-setup.exe"), section.find("lumiflare-<version>-windows.zip")
        self.assertGreaterEqual(installer, 0, "the section names no installer")
        self.assertGreater(archive, installer, "the zip is not named after the installer")
        for command in ("setup.exe /S`", "setup.exe /S /SETSAVER`", "uninstall.exe\" /S`"):
            self.assertIn(command, section, "the section documents the silent use")

    def test_version_resource_names_the_product_and_the_version(self):
        reader = package_check_program("version_info_reader.exe")
        completed = subprocess.run([os.path.join(ROOT, "scripts", "wine-run"), "--prefix",
                                    os.path.join(options.windows_build, "wine", "prefix"), reader,
                                    windows_path(self.path)], capture_output=True, text=True, timeout=300,
                                   stdin=subprocess.DEVNULL)
        self.assertEqual(completed.returncode, 0, f"the version resource could not be read: {completed.stderr}")
        fields = dict(re.findall(r"^([\w.]+)=(.*?)\r?$", completed.stdout, re.M))
        version = project_version()
        expected = {
            "fixed.file": f"{version}.0",
            "fixed.product": f"{version}.0",
            # US English in Windows-1252, the block NSIS writes (the saver's is US English in Unicode, 040904b0:
            # both are read the same way).
            "translation": "040904e4",
            "string.ProductName": "Lumiflare",
            "string.FileDescription": "Lumiflare Setup",
            "string.CompanyName": "The Lumiflare developers",
            "string.FileVersion": version,
            "string.ProductVersion": version,
            "string.LegalCopyright": copyright_line(),
            "string.OriginalFilename": f"lumiflare-{version}-setup.exe",
        }
        for key, value in expected.items():
            self.assertEqual(fields.get(key), value, key)


class InstalledFilesCase(PrefixCase):
    """A silent install and a silent uninstall compared with the fresh prefix (ARCH, the saver in SAVER_DIR, the
    texts in PROGRAM_FILES, the entry in the registry view ENTRY_VIEW)."""
    SAVER_DIR = SYSTEM32
    PROGRAM_FILES = "Program Files"
    SWITCHES = ()

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.before = cls.prefix.snapshot()
        cls.code = cls.prefix.run(windows_path(cls.setup), "/S", *cls.SWITCHES)[0]
        cls.installed = cls.prefix.snapshot()

    def test_1_puts_the_saver_in_the_system_folder_and_the_texts_in_program_files(self):
        self.assertEqual(self.code, 0, "the silent install failed")
        added = set(self.installed[0]) - set(self.before[0])
        saver = os.path.relpath(self.prefix.unix_path(self.SAVER_DIR + r"\lumiflare.scr"), self.prefix.path)
        folder = f"drive_c/{self.PROGRAM_FILES}/Lumiflare"
        self.assertEqual(added, {saver, f"{folder}/README.txt", f"{folder}/LICENSE.txt", f"{folder}/uninstall.exe"},
                         "the files the install added")
        members = zip_members()
        with open(os.path.join(self.prefix.path, saver), "rb") as stream:
            self.assertEqual(without_link_time(stream.read()), without_link_time(members["lumiflare.scr"]),
                             "the installed saver is the zip's program")
        for name in ("README.txt", "LICENSE.txt"):
            with open(os.path.join(self.prefix.path, folder, name), "rb") as stream:
                self.assertEqual(stream.read(), members[name], f"{name} is the zip's")

    def test_2_writes_the_uninstall_entry(self):
        entry = self.entry()
        saver = f"{self.SAVER_DIR}\\lumiflare.scr"
        folder = f"C:\\{self.PROGRAM_FILES}\\Lumiflare"
        major, minor, _ = (int(part) for part in project_version().split("."))
        size = entry.get("EstimatedSize", 0)
        self.assertEqual(entry, {
            "DisplayName": "Lumiflare",
            "DisplayVersion": project_version(),
            "Publisher": "The Lumiflare developers",
            "DisplayIcon": f"{saver},0",
            "InstallLocation": folder,
            "UninstallString": f'"{folder}\\uninstall.exe"',
            "QuietUninstallString": f'"{folder}\\uninstall.exe" /S',
            # The fresh prefix had no such folder: the install made it, and the uninstall removes it.
            "CreatedFolder": folder,
            "VersionMajor": major,
            "VersionMinor": minor,
            "NoModify": 1,
            "NoRepair": 1,
            "EstimatedSize": size,
        })
        # In KiB: the saver and the two texts, rounded up.
        files = [os.path.getsize(self.prefix.unix_path(path)) for path in
                 (saver, folder + r"\README.txt", folder + r"\LICENSE.txt")]
        self.assertGreaterEqual(size, sum(files) // 1024)
        self.assertLessEqual(size, sum(files) // 1024 + 8)

    def expected_after_uninstall(self):
        return self.before

    def test_9_uninstall_leaves_nothing_of_ours(self):
        self.uninstall_as_listed()
        self.assertEqual(snapshot_difference(self.expected_after_uninstall(), self.prefix.snapshot()), [],
                         "the prefix after the uninstall differs from the fresh one")


class SilentInstall32(InstalledFilesCase):
    """32-bit Windows: System32."""

    def test_3_saver_runs_from_system32_and_draws_the_scene(self):
        artefacts = os.path.join(options.artefacts, "installed-saver")
        os.makedirs(artefacts, exist_ok=True)
        saver = self.prefix.start(SYSTEM32 + r"\lumiflare.scr", "/s", log=os.path.join(artefacts, "saver.log"))
        try:
            check_display(RootScreen(self.prefix.env, artefacts), (0, 0, 1024, 768), "installed saver /s")
            self.assertIsNone(saver.poll(), "the saver ended by itself")
        finally:
            saver.kill()
            saver.wait(timeout=30)
            self.prefix.stop_programs()


class SilentInstall64(InstalledFilesCase):
    """64-bit Windows: SysWOW64 (the saver is 32-bit), Program Files (x86), the 32-bit view of the registry; with
    /SETSAVER the current saver names SysWOW64, where 64-bit Windows finds the file."""
    ARCH = "win64"
    SAVER_DIR = SYSWOW64
    PROGRAM_FILES = "Program Files (x86)"
    ENTRY_VIEW = "Wow6432Node\\"
    SWITCHES = ("/SETSAVER",)

    def expected_after_uninstall(self):
        # The current saver the switch set goes with the uninstall, and the saver is off ("0").
        files, keys = self.before
        keys = dict(keys)
        keys[DESKTOP_KEY] = dict(keys.get(DESKTOP_KEY, {}), ScreenSaveActive='"0"')
        return files, keys

    def test_3_the_current_saver_names_syswow64(self):
        self.assertEqual(self.prefix.value(DESKTOP_KEY, "SCRNSAVE.EXE"), SYSWOW64 + r"\lumiflare.scr")
        self.assertIsNone(self.prefix.value(r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lumiflare",
                                            "DisplayName"), "an entry in the 64-bit view")


class CurrentSaverSetting(PrefixCase):
    """The current user's saver (HKCU\\Control Panel\\Desktop): made by the finish page's check box and by
    /SETSAVER, kept as the user left it otherwise. The user's timeout and password setting are set beforehand."""
    USER_SETTINGS = {"ScreenSaveTimeOut": "900", "ScreenSaverIsSecure": "1"}
    OTHER_SAVER = SYSTEM32 + r"\other.scr"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for name, data in cls.USER_SETTINGS.items():
            cls.prefix.set_value(DESKTOP_KEY, name, "REG_SZ", data)

    def desktop(self, *names):
        values = {name.lower(): data for name, data in self.prefix.registry().get(DESKTOP_KEY, {}).items()}
        return {name: decode_reg_data(values[name.lower()]) if name.lower() in values else None for name in names}

    def choose(self, saver, active):
        if saver is None:
            self.prefix.delete_value(DESKTOP_KEY, "SCRNSAVE.EXE")
        else:
            self.prefix.set_value(DESKTOP_KEY, "SCRNSAVE.EXE", "REG_SZ", saver)
        self.prefix.set_value(DESKTOP_KEY, "ScreenSaveActive", "REG_SZ", active)

    def assertSetting(self, saver, active, when):
        expected = dict(self.USER_SETTINGS, **{"SCRNSAVE.EXE": saver, "ScreenSaveActive": active})
        self.assertEqual(self.desktop(*expected), expected, when)

    def test_silent_switch_sets_it_and_the_uninstaller_clears_only_its_own(self):
        mine = SYSTEM32 + r"\lumiflare.scr"
        # (the setting before, the install's switches, the setting after the install, a choice the user makes
        # after it (None: none), the setting after the uninstall)
        cases = [
            ((None, "0"), ("/SETSAVER",), (mine, "1"), None, (None, "0")),
            ((self.OTHER_SAVER, "0"), ("/SETSAVER",), (mine, "1"), (self.OTHER_SAVER, "1"),
             (self.OTHER_SAVER, "1")),
            ((self.OTHER_SAVER, "1"), (), (self.OTHER_SAVER, "1"), None, (self.OTHER_SAVER, "1")),
            ((None, "0"), (), (None, "0"), None, (None, "0")),
        ]
        for before, switches, installed, chosen, uninstalled in cases:
            with self.subTest(before=before, switches=switches, chosen=chosen):
                self.choose(*before)
                self.assertEqual(self.install(*switches), 0)
                self.assertSetting(*installed, "after the install")
                if chosen:
                    self.choose(*chosen)
                self.uninstall_as_listed()
                self.assertSetting(*uninstalled, "after the uninstall")

    def test_finish_page_check_box_is_on_and_sets_it(self):
        self.choose(self.OTHER_SAVER, "0")
        artefacts = os.path.join(options.artefacts, "installer-pages")
        os.makedirs(artefacts, exist_ok=True)
        setup = self.prefix.start(windows_path(self.setup), log=os.path.join(artefacts, "setup.log"))
        try:
            # Welcome (Next), licence (I Agree), the files, the finish page (Finish): Return takes the default
            # button of each; the finish page's check box keeps its default.
            self.pass_pages(f"Lumiflare {project_version()} Setup", (WELCOME, LICENCE, FINISH), artefacts)
            self.assertEqual(setup.wait(timeout=60), 0, "the set-up did not end with 0 after Finish")
        finally:
            if setup.poll() is None:
                setup.kill()
                setup.wait(timeout=30)
        self.prefix.stop_programs()
        self.assertSetting(SYSTEM32 + r"\lumiflare.scr", "1", "after Finish with the check box as it came")
        self.uninstall_as_listed()
        self.assertSetting(None, "0", "after the uninstall")


    def test_wizard_upgrade_starts_the_check_box_as_the_setting_is(self):
        mine = SYSTEM32 + r"\lumiflare.scr"
        artefacts = os.path.join(options.artefacts, "upgrade-pages")
        os.makedirs(artefacts, exist_ok=True)
        # (the setting the user left after the first install, the setting after the wizard's upgrade with every
        # page's default)
        cases = [
            ((self.OTHER_SAVER, "1"), (self.OTHER_SAVER, "1")),
            ((mine, "0"), (mine, "0")),
            ((mine, "1"), (mine, "1")),
        ]
        self.assertEqual(self.install("/SETSAVER"), 0)
        try:
            for chosen, after in cases:
                with self.subTest(chosen=chosen):
                    self.choose(*chosen)
                    setup = self.prefix.start(windows_path(self.setup), log=os.path.join(artefacts, "setup.log"))
                    try:
                        self.pass_pages(f"Lumiflare {project_version()} Setup", (WELCOME, LICENCE, FINISH),
                                        artefacts)
                        self.assertEqual(setup.wait(timeout=60), 0, "the upgrade did not end with 0 after Finish")
                    finally:
                        if setup.poll() is None:
                            setup.kill()
                            setup.wait(timeout=30)
                    self.assertSetting(*after, "after the upgrade with the check box as it came")
        finally:
            self.prefix.stop_programs()
            self.uninstall_as_listed()


class UpgradeAndDowngrade(PrefixCase):
    """An older release (the same script at 0.9.0, its saver a different file) installed first, then this one, then
    the older one again."""
    OLDER = "0.9.0"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        work = os.path.join(options.windows_build, "..", "installer-check", "older")
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        cls.older_saver = os.path.join(work, "lumiflare.scr")
        # Another program file: this one with a tail (a PE file runs with data appended).
        with open(cls.older_saver, "wb") as stream:
            stream.write(zip_members()["lumiflare.scr"] + b"older release\0")
        cls.older = make_installer(cls.OLDER, cls.older_saver, os.path.join(work, f"lumiflare-{cls.OLDER}-setup.exe"))

    def entries(self):
        """The entries of the list of programs named Lumiflare: {key: DisplayVersion}."""
        prefix = f"HKLM\\Software\\{UNINSTALL_PATH}\\".lower()
        return {key: decode_reg_data(values.get("DisplayVersion", '""'))
                for key, values in self.prefix.registry().items()
                if key.lower().startswith(prefix) and values.get("DisplayName") == '"Lumiflare"'}

    def installed_saver(self):
        with open(self.prefix.unix_path(SYSTEM32 + r"\lumiflare.scr"), "rb") as stream:
            return stream.read()

    def test_1_newer_over_older_replaces_the_file_and_the_entry(self):
        self.assertEqual(self.install(setup=self.older), 0, "the older release did not install")
        self.assertEqual(list(self.entries().values()), [self.OLDER])
        self.assertTrue(self.installed_saver().endswith(b"older release\0"))
        self.assertEqual(self.install(), 0, "the upgrade failed")
        self.assertEqual(list(self.entries().values()), [project_version()], "one entry, of the new version")
        self.assertEqual(without_link_time(self.installed_saver()), without_link_time(zip_members()["lumiflare.scr"]),
                         "the new saver")

    def test_2_older_over_newer_is_refused_and_changes_nothing(self):
        before = self.prefix.snapshot()
        self.assertEqual(self.install(setup=self.older), EXIT_NEWER_INSTALLED)
        self.assertUnchanged(before, "the refused downgrade")
        self.assertEqual(list(self.entries().values()), [project_version()])

    def test_3_older_says_why_it_changes_nothing(self):
        before = self.prefix.snapshot()
        words = f"Lumiflare {project_version()} is installed, newer than this set-up's {self.OLDER}"
        code, text = self.message_of(windows_path(self.older), version=self.OLDER, words=words)
        self.assertEqual(code, EXIT_NEWER_INSTALLED)
        self.assertIn("Nothing was changed.", text)
        self.assertUnchanged(before, "the refused downgrade with its window")


class RefusedRuns(PrefixCase):
    """Runs that cannot do their work: each exits with its code and leaves the prefix as it was.

    Wine enforces no Windows access rights on files or keys, so a user without administrator rights is given as
    what it is to the programs: a limited token (command_line_runner --limited), which the installer must
    recognise. A folder that cannot be written is a read-only bind mount of it, in a mount namespace of the run's
    own (as root, whom file modes do not stop; the mount refuses root too; without root those cases skip)."""

    def read_only(self, windows_folder):
        if os.geteuid() != 0:  # raised inside a subTest, it skips that case only
            raise unittest.SkipTest("a read-only folder is a bind mount in a mount namespace, which needs root")
        folder = self.prefix.unix_path(windows_folder)
        return ("unshare", "--mount", "sh", "-c",
                'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$@"', folder)

    def assertRefused(self, run, code, what):
        before = self.prefix.snapshot()
        self.assertEqual(run(), code, what)
        self.assertUnchanged(before, what)

    def test_1_fresh_install_refused(self):
        cases = [
            ("no administrator rights", lambda: self.prefix.run(self.runner, "--limited", windows_path(self.setup) +
                                                                " /S")[0], EXIT_NOT_ADMIN),
            ("System32 read-only", lambda: self.install(command_prefix=self.read_only(SYSTEM32)), EXIT_CANNOT_WRITE),
            # The saver's folder can be written, Program Files not: the check comes before the first file.
            ("Program Files read-only", lambda: self.install(command_prefix=self.read_only(r"C:\Program Files")),
             EXIT_CANNOT_WRITE),
        ]
        for what, run, code in cases:
            with self.subTest(what):
                self.assertRefused(run, code, what)

    def test_2_update_and_uninstall_refused_once_installed(self):
        self.assertEqual(self.install(), 0)
        cases = [
            ("install without administrator rights", lambda: self.prefix.run(
                self.runner, "--limited", windows_path(self.setup) + " /S")[0], EXIT_NOT_ADMIN),
            ("uninstall without administrator rights", lambda: self.uninstall("--limited"), EXIT_NOT_ADMIN),
            ("install, System32 read-only", lambda: self.install(command_prefix=self.read_only(SYSTEM32)),
             EXIT_CANNOT_WRITE),
            ("uninstall, System32 read-only", lambda: self.uninstall(command_prefix=self.read_only(SYSTEM32)),
             EXIT_CANNOT_WRITE),
        ]
        for what, run, code in cases:
            with self.subTest(what):
                self.assertRefused(run, code, what)

    def test_3_saver_in_use_refuses_update_and_uninstall(self):
        if not os.path.exists(self.prefix.unix_path(SYSTEM32 + r"\lumiflare.scr")):
            self.assertEqual(self.install(), 0)
        before = self.prefix.snapshot()
        artefacts = os.path.join(options.artefacts, "saver-in-use")
        os.makedirs(artefacts, exist_ok=True)
        saver = self.prefix.start(SYSTEM32 + r"\lumiflare.scr", "/s", log=os.path.join(artefacts, "saver.log"))
        try:
            # Its window is there once it runs: the file is mapped from then on.
            self.wait_for_window(SAVER_WINDOW)
            self.assertIsNone(saver.poll(), "the saver did not start")
            # Only the program's own end is awaited: the saver runs on.
            self.assertEqual(self.install(wait_all=False), EXIT_IN_USE, "install over the running saver")
            self.assertEqual(self.uninstall(wait_all=False), EXIT_IN_USE, "uninstall of the running saver")
            self.assertIsNone(saver.poll(), "the saver ended")
        finally:
            saver.kill()
            saver.wait(timeout=30)
            self.prefix.stop_programs()
        self.assertUnchanged(before, "the refused runs")

    def test_4_each_says_what_is_wrong(self):
        self.assertEqual(self.install(), 0)
        setup = windows_path(self.setup)
        saver = None
        # (what, the command, what makes its command prefix, the pages before the check (the section's checks follow
        # the licence), the key that answers the box, the exit code, words of the message). The last runs with the
        # saver.
        cases = [
            ("no administrator rights", (self.runner, "--limited", setup), tuple, (), "Return", EXIT_NOT_ADMIN,
             "Lumiflare needs administrator rights"),
            ("System32 read-only", (setup,), lambda: self.read_only(SYSTEM32), (WELCOME, LICENCE), "Return",
             EXIT_CANNOT_WRITE, "lumiflare.scr cannot be written"),
            ("the saver running", (setup,), tuple, (WELCOME, LICENCE), "Escape", EXIT_IN_USE,
             "lumiflare.scr is in use: the screen saver is running"),
        ]
        try:
            for index, (what, command, command_prefix, pages, answer, code, words) in enumerate(cases):
                with self.subTest(what):
                    if index == len(cases) - 1:
                        # The test window: the keys that pass the pages would end the full-screen saver.
                        saver = self.prefix.start(SYSTEM32 + r"\lumiflare.scr", "/t",
                                                  log=os.path.join(options.artefacts, "saver-message.log"))
                        self.wait_for_window(SAVER_WINDOW)
                    result, text = self.message_of(*command, pages=pages, words=words, answer=answer,
                                                   command_prefix=command_prefix())
                    note(f"installer message, {what}: {text}")
                    self.assertEqual(result, code)
                    self.assertIn(words, text)
        finally:
            if saver is not None:
                saver.kill()
                saver.wait(timeout=30)
            self.prefix.stop_programs()


class HostileUse32(PrefixCase):
    """What a careless or hostile user does, in a 32-bit prefix (HostileUse64: the same in a 64-bit one): nothing of
    the user's is overwritten or deleted, a refused run changes nothing, and each run ends with its own code. Every
    case starts and ends with nothing installed."""
    SAVER_DIR = SYSTEM32
    PROGRAM_FILES = "Program Files"
    OLDER = "0.9.0"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        work = os.path.join(options.windows_build, "..", "installer-check", f"{cls.__name__}-older")
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        saver = os.path.join(work, "lumiflare.scr")
        with open(saver, "wb") as stream:
            stream.write(zip_members()["lumiflare.scr"])
        cls.older = make_installer(cls.OLDER, saver, os.path.join(work, f"lumiflare-{cls.OLDER}-setup.exe"))
        cls.fresh = cls.prefix.snapshot()
        cls.user_folders = set()  # the user's own folders the cases made (make_files)

    @property
    def folder(self):
        return f"C:\\{self.PROGRAM_FILES}\\Lumiflare"

    def setup_line(self, switches, setup=None):
        return f"{windows_path(setup or self.setup)} {switches}"

    def run_line(self, line, seconds=120, wait_all=True):
        """One command line exactly as written (command_line_runner); its exit code."""
        return self.prefix.run(self.runner, line, seconds=seconds, wait_all=wait_all)[0]

    def make_files(self, folder, names):
        """Files of the user's in the Windows folder `folder` (made if missing), each holding its own name."""
        path = self.prefix.unix_path(folder)
        os.makedirs(path, exist_ok=True)
        self.user_folders.add(folder)
        for name in names:
            with open(os.path.join(path, name), "w") as stream:
                stream.write(f"the user's own {name}\n")

    def assertUserFiles(self, folder, names):
        for name in names:
            with open(os.path.join(self.prefix.unix_path(folder), name)) as stream:
                self.assertEqual(stream.read(), f"the user's own {name}\n", f"{folder}\\{name}")

    def assertInstalledIn(self, folder):
        self.assertEqual(self.entry().get("InstallLocation"), folder, "the entry's folder")
        self.assertInstalledFiles(folder)

    def assertInstalledFiles(self, folder):
        for name in ("README.txt", "LICENSE.txt", "uninstall.exe"):
            self.assertTrue(os.path.isfile(self.prefix.unix_path(f"{folder}\\{name}")), f"{folder}\\{name}")
        self.assertTrue(os.path.isfile(self.prefix.unix_path(self.SAVER_DIR + r"\lumiflare.scr")), "the saver")

    def assertNoFolder(self, folder):
        """A folder the install made is gone (snapshots list files only)."""
        self.assertFalse(os.path.exists(self.prefix.unix_path(folder)), f"{folder} is left")

    def assertFresh(self, what):
        """The prefix as it was made, but for the user's own folders (and what is in them)."""
        files, keys = self.prefix.snapshot()
        tops = tuple(os.path.relpath(self.prefix.unix_path(folder), self.prefix.path) + "/"
                     for folder in self.user_folders)
        files = {name: size for name, size in files.items() if not name.startswith(tops)}
        self.assertEqual(snapshot_difference(self.fresh, (files, keys)), [], what)

    def test_1_uninstaller_removes_nothing_outside_the_installed_folder(self):
        data = r"C:\Data"
        texts = ("README.txt", "LICENSE.txt")
        self.make_files(data, texts)
        self.assertEqual(self.install(), 0)
        shutil.copy(self.prefix.unix_path(self.folder + r"\uninstall.exe"), self.prefix.unix_path(data))
        copy = data + r"\uninstall.exe"
        installed = self.prefix.snapshot()
        # (what, the command line, the exit code: None for the uninstaller that goes on in a copy of itself, whose
        # first process ends with 0 at once)
        cases = [
            ("a copy run in place in another folder", f'"{copy}" /S _?={data}', EXIT_NOT_INSTALLED_HERE),
            ("the installed one told another folder", f'"{self.folder}\\uninstall.exe" /S _?={data}',
             EXIT_NOT_INSTALLED_HERE),
            ("a copy in another folder", f'"{copy}" /S', None),
        ]
        for what, line, code in cases:
            with self.subTest(what):
                result = self.run_line(line)
                if code is not None:
                    self.assertEqual(result, code, line)
                else:
                    # The copy in Temp is deleted at the next restart, as after every uninstall.
                    self.prefix.wine("wineboot", "--restart")
                self.assertUnchanged(installed, line)
        with self.subTest("the uninstaller's window says why"):
            code, text = self.message_of(self.runner, f'"{copy}" _?={data}', words="not in", kind="Uninstall")
            note(f"uninstaller message, run from another folder: {text}")
            self.assertEqual(code, EXIT_NOT_INSTALLED_HERE)
            self.assertIn("Lumiflare is installed in", text)
            self.assertUnchanged(installed, "the uninstaller's window")
        self.uninstall_as_listed()
        self.assertUserFiles(data, texts)
        self.assertTrue(os.path.isfile(self.prefix.unix_path(copy)), "the copy of the uninstaller")
        with self.subTest("nothing installed"):
            before = self.prefix.snapshot()
            self.assertEqual(self.run_line(f'"{copy}" /S _?={data}'), EXIT_NOT_INSTALLED_HERE)
            self.assertUnchanged(before, "the uninstaller with nothing installed")
        self.assertFresh("after the uninstall")

    def test_2_installs_only_into_a_new_or_empty_folder(self):
        # (the folder, the user's files in it)
        for folder, names in ((r"C:\Tools", ("README.txt",)), (r"C:\Notes", ("notes.txt",))):
            with self.subTest(folder=folder):
                self.make_files(folder, names)
                before = self.prefix.snapshot()
                self.assertEqual(self.install(f"/D={folder}"), EXIT_FOLDER_NOT_OURS)
                self.assertUnchanged(before, f"the install into {folder}")
                self.assertUserFiles(folder, names)
        with self.subTest("the wizard says why"):
            before = self.prefix.snapshot()
            code, text = self.message_of(windows_path(self.setup), r"/D=C:\Tools", words="already holds files")
            note(f"installer message, a folder with the user's files: {text}")
            self.assertEqual(code, EXIT_FOLDER_NOT_OURS)
            self.assertUnchanged(before, "the wizard's install into C:\\Tools")
        with self.subTest("an empty folder of the user's"):
            empty = r"C:\Empty"
            self.make_files(empty, ())
            self.assertEqual(self.install(f"/D={empty}"), 0)
            self.assertInstalledIn(empty)
            self.uninstall_as_listed()
            self.assertEqual(os.listdir(self.prefix.unix_path(empty)), [], "the folder it did not make stays")
        self.assertFresh("after the uninstall")

    def test_3_upgrade_goes_where_the_installed_copy_is(self):
        games = r"C:\Games\Lumiflare"
        self.assertEqual(self.install(f"/D={games}", setup=self.older), 0)
        self.assertInstalledIn(games)
        self.assertEqual(self.install(), 0, "the upgrade")
        self.assertInstalledIn(games)
        self.assertEqual(self.entry().get("DisplayVersion"), project_version())
        self.assertFalse(os.path.exists(self.prefix.unix_path(self.folder)), "a second copy in Program Files")
        with self.subTest("an upgrade told another folder"):
            before = self.prefix.snapshot()
            self.assertEqual(self.install(r"/D=C:\Elsewhere"), EXIT_BAD_SWITCH)
            self.assertUnchanged(before, "the upgrade into another folder")
        # The first install made C:\Games too: the uninstall removes both.
        self.uninstall_as_listed()
        self.assertFresh("after the uninstall")
        self.assertNoFolder(r"C:\Games")

    def test_4_a_second_run_while_one_runs_is_refused(self):
        artefacts = os.path.join(options.artefacts, f"{type(self).__name__}-concurrent")
        os.makedirs(artefacts, exist_ok=True)
        with self.subTest("while a wizard shows its first page"):
            before = self.prefix.snapshot()
            wizard = self.prefix.start(windows_path(self.setup), log=os.path.join(artefacts, "wizard.log"))
            try:
                self.wait_for_text(f"Lumiflare {project_version()} Setup", WELCOME, artefacts)
                self.assertEqual(self.install(wait_all=False), EXIT_BUSY, "a silent install beside the wizard")
            finally:
                wizard.kill()
                wizard.wait(timeout=30)
                self.prefix.stop_programs()
            self.assertUnchanged(before, "the refused install")
        self.assertEqual(self.install(), 0)
        with self.subTest("an uninstaller while a wizard shows its first page"):
            before = self.prefix.snapshot()
            wizard = self.prefix.start(windows_path(self.setup), log=os.path.join(artefacts, "wizard.log"))
            try:
                self.wait_for_text(f"Lumiflare {project_version()} Setup", WELCOME, artefacts)
                # Only the uninstaller's own end is awaited: the wizard runs on.
                self.assertEqual(self.run_line(f'"{self.folder}\\uninstall.exe" /S _?={self.folder}', wait_all=False),
                                 EXIT_BUSY)
            finally:
                wizard.kill()
                wizard.wait(timeout=30)
                self.prefix.stop_programs()
            self.assertUnchanged(before, "the refused uninstall")
        # Two installs started together (the first round fresh, the others over the copy installed): one ends with 0,
        # the other with 0 (after it) or refused, and what is installed is whole. (An uninstaller started with an
        # install can also find its own file being rewritten, or hold it while the install writes it: that is the
        # saver-in-use kind of refusal, not this one; the wizard cases above show that it is refused while a set-up
        # runs.) Many rounds: one set-up's start-up takes names of temporary files while the other makes its plug-ins
        # folder, and while NSIS made that folder its own way, the two wanted the same name in about one round in
        # 60, and the loser stopped with NSIS's exit 2: 100 rounds meet that about four times in five. The rounds
        # keep the prefix's server running (a few seconds less each) and read the files; the entry is read at the
        # end, and nothing is left in Temp.
        in_temp = sorted(os.listdir(self.prefix.user_temp))
        subprocess.run(["wineserver", "-p"], env=self.prefix.env, timeout=60)
        try:
            for round_ in range(CONCURRENT_ROUNDS):
                runs = [self.prefix.start(windows_path(self.setup), "/S", log=os.path.join(artefacts, f"{name}.log"))
                        for name in ("first", "second")]
                codes = [run.wait(timeout=120) for run in runs]
                self.assertLessEqual(set(codes), {0, EXIT_BUSY}, f"round {round_}: exit codes {codes}")
                self.assertIn(0, codes, f"round {round_}: exit codes {codes}: one run installs")
                self.assertInstalledFiles(self.folder)
        finally:
            self.prefix.stop_programs()
        self.assertInstalledIn(self.folder)
        self.assertEqual(sorted(os.listdir(self.prefix.user_temp)), in_temp, "the user's Temp folder after the rounds")
        self.uninstall_as_listed()
        self.assertFresh("after the uninstall")

    def test_5_switches_that_are_refused(self):
        # (the switches, what they are)
        cases = [
            ("/S /FOO", "an unknown switch"),
            ("/S /SETSAVR", "a misspelt switch"),
            ("/S /SETSAVER=no", "a switch with a value it does not take"),
            (r"/S /D=Games\Lumiflare", "a relative folder"),
            ("/S /D=", "an empty folder"),
            ("/S /D=C:", "a drive without a folder"),
            ("/S /D=C:\\", "the root of a drive"),
            (r"/S /D=\\server\share\Lumiflare", "a UNC path"),
            (r'/S /D="C:\Games\Lumiflare"', "a quoted folder"),
            (r'/S "/D=C:\Games\Lumiflare"', "a quoted switch"),
            (r"/S /D=C:\windows\system32", "System32"),
            (r"/S /D=C:\windows\Lumiflare", "a folder inside Windows"),
        ]
        before = self.prefix.snapshot()
        for switches, what in cases:
            with self.subTest(what):
                self.assertEqual(self.run_line(self.setup_line(switches)), EXIT_BAD_SWITCH, switches)
                self.assertUnchanged(before, switches)
        with self.subTest("the wizard says why"):
            code, text = self.message_of(windows_path(self.setup), "/SETSAVR", words="Unknown switch")
            note(f"installer message, an unknown switch: {text}")
            self.assertEqual(code, EXIT_BAD_SWITCH)
            self.assertUnchanged(before, "the wizard with /SETSAVR")
        self.assertEqual(self.install(), 0)
        with self.subTest("the uninstaller's unknown switch"):
            installed = self.prefix.snapshot()
            self.assertEqual(self.run_line(f'"{self.folder}\\uninstall.exe" /S /FOO _?={self.folder}'),
                             EXIT_BAD_SWITCH)
            self.assertUnchanged(installed, "the uninstaller with /FOO")
        self.uninstall_as_listed()
        self.assertFresh("after the uninstall")

    def test_6_lower_case_silent_and_a_nested_folder(self):
        nested = r"C:\Apps\Screen savers\Lumiflare"
        # A wizard would wait for a click: the time limit ends the run.
        self.assertEqual(self.run_line(self.setup_line(f"/s /D={nested}"), seconds=90), 0, "/s")
        self.assertInstalledIn(nested)
        self.uninstall_as_listed()
        self.assertFresh("after the uninstall")
        self.assertNoFolder(r"C:\Apps")


    def test_7_installs_again_into_the_folder_an_uninstall_in_place_leaves(self):
        self.assertEqual(self.install(), 0)
        self.assertEqual(self.run_line(f'"{self.folder}\\uninstall.exe" /S _?={self.folder}'), 0)
        self.assertEqual(self.install(), 0, "the install into the folder that holds only our uninstaller")
        self.assertInstalledIn(self.folder)
        self.uninstall_as_listed()
        self.assertFresh("after the uninstall")
        self.assertNoFolder(self.folder)


class HostileUse64(HostileUse32):
    ARCH = "win64"
    SAVER_DIR = SYSWOW64
    PROGRAM_FILES = "Program Files (x86)"
    ENTRY_VIEW = "Wow6432Node\\"
