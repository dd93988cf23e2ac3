#!/usr/bin/env python3
"""Several monitors: /s on Xorg's two 800 x 600 monitors side by side (x = 0 and x = 800), with one full-screen window
and one device per monitor, the display on each, every ending of the full-screen saver on either monitor, and the
screen record of a fallback written for the one monitor that needed it.

The system's Direct3D 8 runs behind the creation stand-in (mode "pass"), which records every CreateDevice. Wine's
Direct3D command-stream thread is off in the template prefix: with it on, the two devices' threads deadlock in
Mesa's software driver 4 to 12 s after the start, and the saver hangs. Each case therefore waits past that time and
checks that both monitors still change before it sends its input, so that a hang shows as a hang."""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (SAVER_CLASS, SCREEN_RECORD_KEY, TWO_MONITORS, case, check,  # noqa: E402
                     check_display, expect_end_within, main, register_case, wait_until)

WS_POPUP = 0x80000000
WS_EX_TOPMOST = 0x00000008
D3DFMT_X8R8G8B8 = 22
# With the command-stream thread on, the saver hung 4 to 12 s after its start; the cases send input after this.
HANG_WINDOW_SECONDS = 13.0


def saver_windows(session):
    return [w for w in session.windows() if w["kind"] == "window" and w["class_"] == SAVER_CLASS]


def start_on_both_monitors(session, mode="pass"):
    """/s with the creation stand-in in `mode`: checks one top-most pop-up window covering each monitor, then one
    successful full-screen device per monitor, presenting into that monitor's window, and the display on both.
    Returns (saver, windows in monitor order, creation records, start time)."""
    monitors = session.monitors()
    check(tuple(sorted(m["rect"] for m in monitors)) == TWO_MONITORS, f"the system reports the monitors {monitors}")
    code, output = session.wine("reg", "query", r"HKCU\Software\Wine\Direct3D", "/v", "csmt")
    check(code == 0 and re.search(r"csmt\s+REG_DWORD\s+0x0\b", output),
          f"Direct3D's command stream is not off in the prefix (two devices would deadlock): {output.strip()}")
    env = session.use_d3d8_creation_standin(mode)
    session.move(400, 300)  # the pointer stands in the first monitor's middle when the windows appear
    started = time.monotonic()
    saver = session.start_saver("/s", env=env)
    windows = wait_until(lambda: (lambda found: found if len(found) >= 2 else None)(saver_windows(session)), 30, 0.5)
    check(windows and len(windows) == 2, f"expected one saver window per monitor: {session.windows()}")
    windows = sorted(windows, key=lambda w: w["rect"])
    check(tuple(w["rect"] for w in windows) == TWO_MONITORS, f"the windows cover {[w['rect'] for w in windows]}")
    for window in windows:
        check(window["style"] & WS_POPUP and window["exstyle"] & WS_EX_TOPMOST,
              f"window {window['rect']} is not a top-most pop-up ({window['style']:#x}, {window['exstyle']:#x})")
    # The first window owns the second.
    check(windows[1]["owner"] == windows[0]["hwnd"], f"the second window's owner is {windows[1]['owner']}")

    def both_created():
        made = [r for r in session.creation_records() if r["result"] == 0]
        return made if len(made) >= 2 else None

    check(wait_until(both_created, 30, 0.5), f"not two devices: {session.creation_records()}")
    records = session.creation_records()
    for monitor, window in zip(TWO_MONITORS, windows):
        made = [r for r in records if r["result"] == 0 and r["rect"] == monitor]
        check(len(made) == 1, f"{len(made)} devices on the monitor {monitor}: {records}")
        check(made[0]["window"] == window["hwnd"] and made[0]["windowed"] == 0,
              f"the device of the monitor {monitor} is not a full-screen device of its window: {made[0]}")
        check((made[0]["width"], made[0]["height"]) == (800, 600), f"back buffer on {monitor}: {made[0]}")
    for index, monitor in enumerate(TWO_MONITORS):
        check_display(session, monitor, f"monitor-{index + 1}")
    return saver, windows, records, started


def check_still_drawing(session, saver, started):
    """After the time in which the devices used to hang: the saver runs and both monitors still change."""
    time.sleep(max(0.0, started + HANG_WINDOW_SECONDS - time.monotonic()))
    check(session.alive(saver), "the saver ended by itself")
    first = session.screenshot("still-drawing")
    time.sleep(1.0)
    second = session.screenshot("still-drawing")
    for monitor in TWO_MONITORS:
        changed = first.crop(monitor).differing_fraction(second.crop(monitor))
        session.note(f"{changed:.4f} of the monitor {monitor} changed in 1 s, "
                     f"{time.monotonic() - started:.1f} s after the start")
        check(changed > 0.005, f"the saver hangs: the monitor {monitor} stood still for a second "
              f"({changed:.4f} of its pixels changed) {time.monotonic() - started:.0f} s after the start")


# Endings: each after the check that both monitors still draw. The clicks land on the monitor named (the move there
# is one of the six), the key goes to the focus window, and the lost activation is another program's window taking
# the foreground.
ENDINGS = {
    "key": lambda session: session.key("space"),
    "click_on_the_second_monitor": lambda session: session.click(1200, 300, button=1),
    "right_click_on_the_first_monitor": lambda session: session.click(200, 200, button=3),
    "lost_activation": lambda session: session.activate_other(1500),
}


def make_ending_case(how, end):
    def run(session):
        saver, _, _, started = start_on_both_monitors(session)
        check_still_drawing(session, saver, started)
        end(session)
        # Losing the activation goes through another program's start, which the second covers.
        expect_end_within(session, saver, 2.5 if how == "lost_activation" else 1.5, how.replace("_", " "))
        check(not any(session.registry_has(SCREEN_RECORD_KEY.format(n)) for n in (1, 2)),
              "a screen record was written although every device came up in its first mode")
    return run


for how, end in ENDINGS.items():
    register_case(f"two_monitors_end_on_{how}", make_ending_case(how, end), timeout=150, two_monitors=True)


@case(timeout=150, two_monitors=True)
def two_monitors_end_on_the_sixth_move_and_compare_positions_within_each_window(session):
    # Positions count per window: (960, 160) on the second monitor is (160, 160) in its window, the spot the pointer
    # just left on the first, so it is no move; nor is (1020, 200) after (220, 200). The entry into the first
    # window, where the pointer stands when the windows appear, counts as the first move.
    saver, _, _, started = start_on_both_monitors(session)
    check_still_drawing(session, saver, started)
    for x, y in ((100, 120), (160, 160), (960, 160), (220, 200), (1020, 200), (1100, 250)):
        session.move(x, y)
        time.sleep(0.3)
    time.sleep(1.0)
    check(session.alive(saver), "the entry, four moves and two moves to the same spot of the other window ended "
          "the saver: the same window-relative position on the other monitor was counted as a move")
    session.move(500, 450)
    expect_end_within(session, saver, 1.5, "the sixth mouse move")


@case(timeout=150, two_monitors=True)
def fallback_on_the_second_monitor_writes_its_screen_record_alone(session):
    # The stand-in fails the first creation on adapter 1, the second monitor's: the saver falls back to another
    # mode there, and records that mode under "Screen 2"; the first monitor's device came up at once.
    saver, _, records, started = start_on_both_monitors(session, "fail-first:1")
    first, second = ([r for r in records if r["rect"] == monitor] for monitor in TWO_MONITORS)
    session.note(f"creations: {records}")
    check(len(first) == 1 and first[0]["format"] == D3DFMT_X8R8G8B8, f"the first monitor's creations: {first}")
    check(len(second) == 2 and second[0]["result"] != 0 and second[0]["format"] == D3DFMT_X8R8G8B8,
          f"the second monitor's creations: {second}")
    fallback = second[1]
    check((fallback["width"], fallback["height"], fallback["format"]) != (800, 600, D3DFMT_X8R8G8B8),
          f"the fallback repeated the failed mode: {fallback}")
    check_still_drawing(session, saver, started)
    session.key("Escape")
    expect_end_within(session, saver, 1.5, "Escape after the fallback")

    check(not session.registry_has(SCREEN_RECORD_KEY.format(1)), "the first monitor, which needed no fallback, has a "
          "screen record")
    code, output = session.wine("reg", "query", SCREEN_RECORD_KEY.format(2))
    session.note(f"Screen 2: {output.strip()}")
    check(code == 0, f"no screen record for the second monitor: {output}")
    values = {m.group(1): (m.group(2), m.group(3).strip()) for m in
              (re.match(r"\s+(\S.*?)\s+(REG_\w+)\s+(.*)", line) for line in output.splitlines()) if m}
    for name, expected in (("Width", fallback["width"]), ("Height", fallback["height"]),
                           ("Format", fallback["format"])):
        kind, data = values.get(name, (None, None))
        check(kind == "REG_DWORD" and int(data, 0) == expected, f"Screen 2 {name} is {kind} {data}, expected "
              f"{expected}: {output}")
    kind, data = values.get("Adapter ID", (None, None))
    check(kind == "REG_BINARY" and len(data.strip()) == 32, f"Screen 2 Adapter ID is {kind} {data}: {output}")


if __name__ == "__main__":
    sys.exit(main())
