#!/usr/bin/env python3
"""The configuration dialog as the display settings open it: /c, /c:HWND and no switch; every way out ends the
process with code 0 and leaves nothing in the registry."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (SC_CLOSE, WM_SYSCOMMAND, case, check, main, register_case)  # noqa: E402

DIALOG_TITLE = "Lumiflare Screensaver (Demo version)"
SETTINGS_KEY = r"HKCU\Software\Varnok"


def open_dialog(session, *switches):
    saver = session.start_saver(*switches)
    dialog = session.wait_window(30, class_="#32770", text=DIALOG_TITLE)
    controls = {w["id"]: w for w in session.windows() if w["kind"] == "child" and w["parent"] == dialog["hwnd"]}
    return saver, dialog, controls


def centre(window):
    left, top, right, bottom = window["rect"]
    return (left + right) // 2, (top + bottom) // 2


def expect_clean_exit(session, saver, how):
    code = session.wait_exit(saver, 10)
    check(code is not None, f"{how}: the saver still runs 10 s later")
    check(code == 0, f"{how}: exit code {code}, expected 0")
    check(not session.registry_has(SETTINGS_KEY), f"{how}: the saver wrote {SETTINGS_KEY}")


@case(timeout=90)
def dialog_shows_title_picture_notice_and_buttons(session):
    saver, dialog, controls = open_dialog(session, "/c")
    picture = session.screenshot("dialog")
    check(dialog["style"] & 0x00C00000 == 0x00C00000, f"dialog has no caption: style {dialog['style']:#x}")
    check(dialog["owner"] == 0, "a dialog opened with /c alone has no owner")
    check(sorted(controls) == [1, 2, 1002, 1012], f"controls {sorted(controls)}, expected 1, 2, 1002, 1012")
    check(controls[1]["text"] == "&Ok" and controls[2]["text"] == "&Cancel", "button texts")
    check(controls[1002]["text"].strip() != "", "the notice line is empty")
    picture_control = controls[1012]
    check(picture_control.get("image") == 1, "the picture control holds no bitmap")
    left, top, right, bottom = picture_control["rect"]
    # The control grows to the 414 x 214 bitmap (plus its static edge) instead of keeping 14 x 12 units.
    check(414 <= right - left <= 420 and 214 <= bottom - top <= 220,
          f"picture control is {right - left} x {bottom - top}, expected the bitmap's 414 x 214")
    shown = picture.crop((left + 2, top + 2, right - 2, bottom - 2))
    check(shown.distinct_colours() > 64, f"the picture shows only {shown.distinct_colours()} colours")
    check(shown.bright_fraction(200) > 0.005, "the picture shows no bright sparks")
    dleft, dtop, dright, dbottom = dialog["rect"]
    session.note(f"dialog {dright - dleft} x {dbottom - dtop} at {dleft},{dtop}; picture {right - left} x "
                 f"{bottom - top}; {shown.distinct_colours()} colours")
    session.key("Escape")
    expect_clean_exit(session, saver, "Escape")


@case(timeout=90)
def no_switch_shows_the_dialog(session):
    saver, dialog, controls = open_dialog(session)
    session.screenshot("dialog")
    check(1012 in controls, "no picture control")
    session.key("Return")
    expect_clean_exit(session, saver, "Enter")


@case(timeout=90)
def config_with_owner_window_is_owned_by_it(session):
    host, host_window = session.start_preview_host(300, 200)
    saver, dialog, _ = open_dialog(session, f"/c:{host_window}")
    check(dialog["owner"] == host_window, f"dialog owner {dialog['owner']}, expected {host_window}")
    session.key("Escape")
    expect_clean_exit(session, saver, "Escape")


def end_with_key(name):
    def end(session, dialog, controls):
        session.key(name)
    return end


def end_with_click(control_id):
    def end(session, dialog, controls):
        session.click(*centre(controls[control_id]))
    return end


def end_with_close_button(session, dialog, controls):
    # What the title bar's close button sends; arrives at the dialog as IDCANCEL.
    session.post(dialog["hwnd"], WM_SYSCOMMAND, SC_CLOSE, 0)


ENDINGS = {
    "enter": end_with_key("Return"),
    "escape": end_with_key("Escape"),
    "ok_button": end_with_click(1),
    "cancel_button": end_with_click(2),
    "close_button": end_with_close_button,
}


def make_ending_case(how, end):
    def run(session):
        saver, dialog, controls = open_dialog(session, "/c")
        end(session, dialog, controls)
        expect_clean_exit(session, saver, how)
    return run


for how, end in ENDINGS.items():
    register_case(f"ends_with_{how}", make_ending_case(how, end), timeout=90)

if __name__ == "__main__":
    sys.exit(main())
