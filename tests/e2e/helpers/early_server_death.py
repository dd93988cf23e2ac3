#!/usr/bin/env python3
"""Measures how the Linux hack ends when its X server dies in its first milliseconds: each try starts a private Xvfb
and the hack in its own window, kills the server (SIGKILL) after a delay spread evenly over 0 to --spread
milliseconds, and sorts the hack's end: "message" (status 1, the lost connection reported), "status N" (another
status), "signal N" (a crash) or "hang" (not ended within 10 s).

    tests/e2e/helpers/early_server_death.py [--tries 60] [--spread 40] [HACK]

HACK defaults to build/native/lumiflare. A measurement rather than a case: the window in which the server can die
is a few milliseconds long and its outcome a matter of timing, so it is counted over many tries."""
import argparse
import collections
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from display import start_xvfb  # noqa: E402

LOST = b"the connection to the X display was lost"


def one_try(hack, delay):
    server, display = start_xvfb(((640, 480),), False)
    try:
        hack_process = subprocess.Popen([hack, "--window"], env=dict(os.environ, DISPLAY=display),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        time.sleep(delay)
        server.kill()
        try:
            _, errors = hack_process.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            hack_process.kill()
            hack_process.communicate()
            return "hang", b""
        code = hack_process.returncode
        if code < 0:
            return f"signal {-code}", errors
        if code == 1 and LOST in errors:
            return "message", errors
        return f"status {code}", errors
    finally:
        server.kill()
        server.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tries", type=int, default=60)
    parser.add_argument("--spread", type=float, default=40.0, help="milliseconds")
    parser.add_argument("hack", nargs="?", default=os.path.join("build", "native", "lumiflare"))
    arguments = parser.parse_args()
    outcomes = collections.Counter()
    examples = {}
    for index in range(arguments.tries):
        delay = arguments.spread / 1000.0 * index / max(arguments.tries - 1, 1)
        outcome, errors = one_try(arguments.hack, delay)
        outcomes[outcome] += 1
        examples.setdefault(outcome, (delay, errors.decode(errors="replace").strip()[-160:]))
    for outcome, count in outcomes.most_common():
        delay, text = examples[outcome]
        print(f"{count:3d} x {outcome:10s} (first at {delay * 1000:.1f} ms: {text!r})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
