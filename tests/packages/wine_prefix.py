"""A fresh Wine prefix of its own for a packages check: made with WINEARCH win32 or win64 on a private Xvfb, Direct3D's
command-stream thread off (csmt 0: the saver draws in it), programs run in it to their end, its registry read, and a
snapshot of its files and registry to compare before and after."""
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
from display import start_xvfb, stop_server  # noqa: E402

# What Wine itself rewrites while programs run, whoever they are: left out of a snapshot. The keys' own time stamps
# are not part of it either.
VOLATILE_KEYS = re.compile(r"(?i)^(HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment|"
                           r"HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Perflib|"
                           r"HKLM\\Hardware\\|HKLM\\System\\CurrentControlSet\\Services\\|"
                           r"HKCU\\Software\\Wine\\|HKLM\\Software\\Wine\\|"
                           r"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\|"
                           r"HKLM\\System\\CurrentControlSet\\Control\\DeviceClasses|"
                           r"HKLM\\System\\CurrentControlSet\\Enum|HKLM\\System\\CurrentControlSet\\Control\\Video|"
                           r"HKLM\\System\\CurrentControlSet\\Control\\Class|"
                           r"HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts|"
                           r"HKLM\\Software(\\Wow6432Node)?\\Microsoft\\Cryptography\\RNG)")
VOLATILE_FILES = re.compile(r"(?i)^drive_c/(windows/temp|users/[^/]+/(temp|appdata/local/temp))/|"
                            r"^drive_c/windows/(wineprefix\.log|system32/spool)|^\.update-timestamp$")
HIVES = {"system.reg": "HKLM", "user.reg": "HKCU"}


class WinePrefix:
    """One prefix, `arch` "win32" or "win64", at `path` (made afresh), with its own Xvfb until close()."""

    def __init__(self, path, arch="win32", screen=(1024, 768)):
        self.path, self.arch = path, arch
        self.command_prefix = ()  # that of the programs last started (leave_namespace_to)
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        self.xvfb, self.display = start_xvfb((screen,), False)
        self.env = {key: value for key, value in os.environ.items() if not key.startswith("WINE")}
        self.env.update(WINEPREFIX=path, WINEARCH=arch, WINEDEBUG="-all", DISPLAY=self.display,
                        # No Mono or Gecko installer prompts.
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        try:
            self.wine("wineboot", "--init", seconds=300)
            self.set_value(r"HKCU\Software\Wine\Direct3D", "csmt", "REG_DWORD", "0")
            # Wine draws the window frames itself (there is no window manager on the Xvfb).
            self.set_value(r"HKCU\Software\Wine\X11 Driver", "Managed", "REG_SZ", "N")
        except BaseException:
            self.close()
            raise

    @property
    def drive_c(self):
        return os.path.join(self.path, "drive_c")

    @property
    def user_temp(self):
        """The user's Temp folder, C:\\users\\<name>\\Temp (Wine names the user after the Unix user who runs it)."""
        return os.path.join(self.drive_c, "users", pwd.getpwuid(os.getuid()).pw_name, "Temp")

    def unix_path(self, windows_path):
        """C:\\... as a path in the prefix (case as Wine made it: lower case for windows, system32, syswow64)."""
        assert windows_path[:3].upper() == "C:\\", windows_path
        path = self.drive_c
        for part in windows_path[3:].split("\\"):
            names = {name.lower(): name for name in os.listdir(path)} if os.path.isdir(path) else {}
            path = os.path.join(path, names.get(part.lower(), part))
        return path

    def run(self, *command, seconds=120, command_prefix=(), wait_all=True):
        """Runs `wine command...` to its end and, with wait_all, to the end of every process of the prefix
        (wineserver -w: an NSIS uninstaller goes on in a copy of itself); (exit code, output)."""
        script = 'wine "$@"; code=$?; wineserver -w; exit $code' if wait_all else 'exec wine "$@"'
        self.leave_namespace_to(command_prefix)
        with tempfile.TemporaryFile() as output:
            # Output to a file: Wine's helper processes inherit it and outlive the program.
            started = subprocess.run([*command_prefix, "sh", "-c", script, "sh", *command], env=self.env, stdin=subprocess.DEVNULL, stdout=output,
                                     stderr=subprocess.STDOUT, timeout=seconds)
            output.seek(0)
            return started.returncode, output.read().decode("utf-8", "replace")

    def wine(self, *command, seconds=120):
        code, output = self.run(*command, seconds=seconds)
        if code != 0:
            raise AssertionError(f"wine {' '.join(command)} exited {code}:\n{output}")
        return output

    def start(self, *command, log, command_prefix=()):
        """Starts `wine command...` and returns the process (the caller ends it)."""
        self.leave_namespace_to(command_prefix)
        with open(log, "ab") as output:
            return subprocess.Popen([*command_prefix, "wine", *command], env=self.env, stdin=subprocess.DEVNULL, stdout=output,
                                    stderr=subprocess.STDOUT)

    def leave_namespace_to(self, command_prefix):
        """Before a run under another command prefix than the last (a mount namespace of its own, or none again): the
        wineserver does the file work of every program of the prefix, in the namespace it was started in, so the
        prefix's programs end first."""
        if tuple(command_prefix) != self.command_prefix:
            self.stop_programs()
            self.command_prefix = tuple(command_prefix)

    def set_value(self, key, name, kind, data):
        self.wine("reg", "add", key, "/v", name, "/t", kind, "/d", data, "/f")

    def delete_value(self, key, name):
        self.run("reg", "delete", key, "/v", name, "/f")

    def registry(self):
        """{key: {value name: data as written in the .reg file}} of HKLM and HKCU, Wine's own view names
        (HKLM\\Software\\Wow6432Node\\... is the 32-bit view on win64). Waits for the prefix's processes to end first
        (the wineserver writes the files as it exits)."""
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=120)
        keys = {}
        for file_name, root in HIVES.items():
            with open(os.path.join(self.path, file_name), encoding="utf-8", errors="replace") as stream:
                current = None
                for line in stream:
                    line = line.rstrip("\n")
                    header = re.match(r"^\[(.*)\](?: \d+)?$", line)
                    if header:
                        current = keys.setdefault(root + "\\" + header.group(1).replace("\\\\", "\\"), {})
                    elif current is not None and (value := re.match(r'^("(?:[^"\\]|\\.)*"|@)=(.*)$', line)):
                        name = value.group(1).strip('"').replace("\\\\", "\\")
                        current[name] = value.group(2)
        return keys

    def value(self, key, name):
        """The data of one value, decoded: a str for REG_SZ, an int for REG_DWORD; None when there is none."""
        data = {k.lower(): v for k, v in self.registry().items()}.get(key.lower(), {})
        return decode_reg_data(data[name]) if name in data else None

    def snapshot(self):
        """(files, registry) of the prefix less what Wine rewrites by itself: files as {relative path: size},
        registry as {key: {name: data}}."""
        keys = {key: values for key, values in self.registry().items() if not VOLATILE_KEYS.match(key)}
        files = {}
        for directory, _, names in os.walk(self.path):
            for name in names:
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, self.path)
                if relative.endswith(".reg") or VOLATILE_FILES.match(relative.lower()):
                    continue
                files[relative] = os.lstat(path).st_size
        return files, keys

    def stop_programs(self):
        """Ends every program of the prefix (and its wineserver, which writes the registry as it goes)."""
        subprocess.run(["wineserver", "-k"], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)

    def close(self):
        # The programs before the display they show on.
        self.stop_programs()
        stop_server(self.xvfb)


def decode_reg_data(data):
    if data.startswith('"'):
        return data[1:-1].replace('\\"', '"').replace("\\\\", "\\")
    if data.startswith("dword:"):
        return int(data[6:], 16)
    return data

