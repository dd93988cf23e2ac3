#!/usr/bin/env python3
"""The rendering modes as a user meets them: the /t test window, the full-screen saver (/s, -S, /S) and what ends
it, and the /p preview inside a host window made here."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (DISPLAY_NAME, SAVER_CLASS, SC_CLOSE, WM_CLOSE, WM_SYSCOMMAND, case, check, main,  # noqa: E402
                     register_case, wait_until)
from display import check_display, display_picture, expect_end_within, is_yellow  # noqa: E402

WS_POPUP = 0x80000000
WS_CHILD = 0x40000000
WS_CAPTION = 0x00C00000
WS_SYSMENU = 0x00080000
WS_MINIMIZEBOX = 0x00020000
WS_EX_TOPMOST = 0x00000008
SCREEN = (0, 0, 1024, 768)


# The test window -----------------------------------------------------------------------------------------------------
@case(timeout=150)
def test_window_shows_the_display_and_f12_the_statistics(session):
    saver = session.start_saver("/t")
    window = session.wait_window(30, class_=SAVER_CLASS, text=DISPLAY_NAME)
    client = window["client"]
    check((client[2] - client[0], client[3] - client[1]) == (600, 400), f"client area {client}, expected 600 x 400")
    check(client[:2] == (50, 50), f"client area at {client[:2]}, expected (50, 50)")
    wanted = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX
    check(window["style"] & wanted == wanted, f"style {window['style']:#x} lacks caption, system menu or minimise box")
    check(not window["exstyle"] & WS_EX_TOPMOST, "the test window is top-most")
    check_display(session, client, "test-window")

    stats_band = (client[0], client[1], client[0] + 420, client[1] + 42)
    # The two yellow lines cover several per cent of the band; a yellow spark passing through it, far less.
    before = session.screenshot("before-f12").crop(stats_band).fraction(is_yellow)
    session.key("F12")
    after = wait_until(lambda: (lambda share: share if share > before + 0.015 else None)(
        session.screenshot("after-f12").crop(stats_band).fraction(is_yellow)), 5, 0.5)
    session.note(f"yellow share of the statistics band: {before:.4f} before F12, {after} after")
    check(after, f"F12 did not show the two statistics lines (yellow share {before:.4f} before)")

    # Keys, clicks and moves do nothing in the test window.
    session.key("a", "space", "Escape", "Return")
    session.click((client[0] + client[2]) // 2, (client[1] + client[3]) // 2)
    for step in range(8):
        session.move(client[0] + 40 + step * 50, client[1] + 100 + step * 20)
    time.sleep(1.5)
    check(session.alive(saver), "input ended the test window")

    session.post(window["hwnd"], WM_SYSCOMMAND, SC_CLOSE, 0)
    code = session.wait_exit(saver, 10)
    check(code == 0, f"closing the test window: exit code {code}, expected 0")


# Full screen ---------------------------------------------------------------------------------------------------------
def start_full_screen(session, switch="/s"):
    saver = session.start_saver(switch)
    window = session.wait_window(30, class_=SAVER_CLASS, text=DISPLAY_NAME)
    check(window["rect"] == SCREEN, f"{switch}: window {window['rect']}, expected the screen {SCREEN}")
    check(window["style"] & WS_POPUP, f"{switch}: not a pop-up window (style {window['style']:#x})")
    check(window["exstyle"] & WS_EX_TOPMOST, f"{switch}: not top-most (extended style {window['exstyle']:#x})")
    display_picture(session, SCREEN, f"full-screen{switch.replace('/', '-')}")
    time.sleep(0.5)  # the device set-up has reset the move count
    return saver, window


@case(timeout=120)
def full_screen_covers_the_screen_and_hides_the_cursor(session):
    saver, window = start_full_screen(session)
    check_display(session, SCREEN, "full-screen")
    session.move(500, 400)  # a first move lets the system ask the window for its cursor
    cursor = wait_until(lambda: (lambda c: c if c["handle"] == 0 or c["showing"] == 0 else None)(session.cursor()),
                        3, 0.5)
    check(cursor is not None, f"the cursor is shown over the saver: {session.cursor()}")
    session.note(f"cursor over the saver: {cursor}")
    session.key("F12")
    time.sleep(1.5)
    check(session.alive(saver), "F12 ended the full-screen saver")
    check(wait_until(lambda: session.screenshot("stats").crop((0, 0, 420, 42)).fraction(is_yellow) > 0.02, 5, 0.5),
          "F12 did not show the statistics")
    session.key("F12", "F12", "F12", "F12")
    time.sleep(1.0)
    check(session.alive(saver), "five F12 presses ended the saver")
    session.key("a")
    expect_end_within(session, saver, 1.5, "a key after F12")


@case(timeout=120)
def full_screen_counts_six_mouse_moves(session):
    # The pointer stands at the screen's centre when the window appears; the system reports its entry into the
    # new window as a move there, which counts as the first of the six.
    saver, _ = start_full_screen(session)
    for step in range(4):
        session.move(100 + step * 60, 120 + step * 40)
        time.sleep(0.3)
    session.move(100 + 3 * 60, 120 + 3 * 40)  # the same position again: not a move
    time.sleep(1.0)
    check(session.alive(saver), "the entry and four moves ended the saver")
    session.move(700, 600)
    expect_end_within(session, saver, 1.5, "the sixth mouse move")


def end_with_key(session):
    session.key("space")


def end_with_click(session):
    session.xdotool("click", "1")  # where the pointer stands: no move


def end_with_right_click(session):
    session.xdotool("click", "3")


def end_with_lost_activation(session):
    session.activate_other(1500)


ENDINGS = {
    "key": end_with_key,
    "click": end_with_click,
    "right_click": end_with_right_click,
    "lost_activation": end_with_lost_activation,
}


def make_ending_case(how, end):
    def run(session):
        saver, _ = start_full_screen(session)
        end(session)
        # Losing the activation goes through another program's start, which the second covers.
        expect_end_within(session, saver, 2.5 if how == "lost_activation" else 1.5, how.replace("_", " "))
    return run


for how, end in ENDINGS.items():
    register_case(f"full_screen_ends_on_{how}", make_ending_case(how, end), timeout=120)


def make_switch_case(switch):
    def run(session):
        saver, _ = start_full_screen(session, switch)
        session.key("Escape")
        expect_end_within(session, saver, 1.5, f"Escape in {switch}")
    return run


for name, switch in {"dash_capital_s": "-S", "slash_capital_s": "/S"}.items():
    register_case(f"full_screen_by_{name}", make_switch_case(switch), timeout=120)


# Preview ---------------------------------------------------------------------------------------------------------
@case(timeout=120)
def preview_draws_in_the_host_and_ends_with_it(session):
    # Wine 8 does not show one process's OpenGL child window inside another process's window, so the frames are
    # counted by the stand-in d3d8.dll instead of read from the screen.
    session.use_d3d8_standin(reset_ms=0)
    host, host_window = session.start_preview_host(152, 112)
    started = time.monotonic()
    saver = session.start_saver("/p", str(host_window))

    def saver_child():
        for window in session.windows():
            if window["kind"] == "child" and window["parent"] == host_window and window["class_"] == SAVER_CLASS:
                return window
        return None

    child = wait_until(saver_child, 20, 0.3)
    check(child is not None, "no saver window inside the host")
    session.note(f"child window seen after {time.monotonic() - started:.2f} s")
    client = child["client"]
    check((client[2] - client[0], client[3] - client[1]) == (152, 112), f"preview client {client}, expected 152 x 112")
    check(child["style"] & WS_CHILD, "the preview window is not a child window")
    presenting = wait_until(lambda: [r for r in session.standin_records() if r["presents"] >= 30], 20, 0.5)
    check(presenting, f"the preview presents no frames: {session.standin_records()}")
    # Direct3D is touched only after the preview start delay of about half a second (a 500 ms timer).
    delay = session.standin_start_delay()
    session.note(f"Direct3DCreate8 {delay} s after the process start; frames per second after that "
                 f"{presenting[-1]['presents'] / max(presenting[-1]['t'], 0.1):.1f}")
    check(delay is not None and delay >= 0.45, f"Direct3D was created {delay} s after the start, before the delay")
    session.screenshot("preview")

    session.click((client[0] + client[2]) // 2, (client[1] + client[3]) // 2)
    session.key("a", "Escape", "F12")
    for step in range(8):
        session.move(client[0] + 5 + step * 15, client[1] + 5 + step * 10)
    time.sleep(1.5)
    check(session.alive(saver), "input to the preview ended the saver")
    count = session.standin_records()[-1]["presents"]
    time.sleep(1.5)
    check(session.standin_records()[-1]["presents"] > count, "the preview stopped presenting after the input")

    session.post(host_window, WM_CLOSE, 0, 0)
    code = session.wait_exit(saver, 5)
    check(code is not None, "the saver still runs 5 s after its host window went")
    check(code == 0, f"preview: exit code {code}, expected 0")
    check(session.wait_exit(host, 5) == 0, "the preview host did not end")


if __name__ == "__main__":
    sys.exit(main())
