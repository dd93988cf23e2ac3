#!/usr/bin/env python3
"""The change of the saver password (/a HWND) on the Windows 98 setting, with a stand-in MPR.DLL in the system
directory that records the call instead of showing the system's dialog."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import case, check, main  # noqa: E402


def mpr_standin(session):
    return os.path.join(session.standins, "mpr", "mpr.dll")


def recorded_calls(path):
    if not os.path.exists(path):
        return []
    with open(path) as stream:
        return [line.strip() for line in stream if line.startswith("PwdChangePasswordA")]


@case(timeout=120)
def change_password_calls_mpr_with_scrsave_and_the_owner(session):
    session.set_windows_version("win98")
    session.install_system_dll(mpr_standin(session), "mpr.dll")
    record = os.path.join(session.artefacts, "mpr-record.txt")
    session.env["LUMIFLARE_E2E_RECORD"] = record
    host, host_window = session.start_preview_host(300, 200)  # stands for the settings dialog
    saver = session.start_saver(f"/a:{host_window}")
    code = session.wait_exit(saver, 30)
    check(code == 0, f"/a: exit code {code}, expected 0")
    calls = recorded_calls(record)
    session.note(f"recorded: {calls}")
    check(len(calls) == 1, f"expected one PwdChangePasswordA call, got {calls}")
    match = re.match(r'PwdChangePasswordA provider="([^"]*)" owner=(\d+) reserved=(\d+),(\d+)', calls[0])
    check(match is not None, f"unreadable record {calls[0]}")
    check(match.group(1) == "SCRSAVE", f"provider {match.group(1)!r}, expected 'SCRSAVE'")
    check(int(match.group(2)) == host_window, f"owner {match.group(2)}, expected {host_window}")
    check((match.group(3), match.group(4)) == ("0", "0"), f"reserved arguments {match.group(3)}, {match.group(4)}")


if __name__ == "__main__":
    sys.exit(main())
