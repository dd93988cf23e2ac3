#!/usr/bin/env python3
"""Several monitors: one full-screen window (and one device) per monitor, the display on each.

Xvfb's Xinerama stacks every screen at the origin and its RandR has a single output, so Wine on Xvfb reports one
monitor however many screens it is given; the case then skips with that finding and runs where a display does show
two monitors side by side."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import SAVER_CLASS, Skip, case, check, main, wait_until  # noqa: E402


@case(timeout=120, screens=((1024, 768), (1024, 768)), xinerama=True)
def one_window_per_monitor_each_with_the_display(session):
    monitors = session.monitors()
    session.note(f"monitors: {monitors}")
    if len(monitors) < 2:
        raise Skip(f"Wine on this X display reports {len(monitors)} monitor(s): {monitors}")
    session.use_d3d8_standin(reset_ms=0)
    saver = session.start_saver("/s")

    def all_windows():
        found = [w for w in session.windows() if w["kind"] == "window" and w["class_"] == SAVER_CLASS]
        return found if len(found) >= len(monitors) else None

    saver_windows = wait_until(all_windows, 30, 0.5)
    check(saver_windows, f"expected {len(monitors)} saver windows, got {session.windows()}")
    rects = sorted(w["rect"] for w in saver_windows)
    check(rects == sorted(m["rect"] for m in monitors), f"windows {rects} do not cover the monitors {monitors}")
    picture = session.screenshot("monitors")
    for monitor in monitors:
        lower = picture.crop(monitor["rect"]).crop_relative(0.0, 0.75, 1.0, 1.0)
        check(lower.mean() > 25 and lower.distinct_colours() > 50, f"no display on the monitor {monitor['rect']}")
    # One pass draws every unit and counts once: two devices present twice as often as the rate line says.
    check(session.standin_records(), "no frames presented")
    session.key("space")
    check(session.wait_exit(saver, 5) == 0, "a key did not end the saver on several monitors")


if __name__ == "__main__":
    sys.exit(main())
