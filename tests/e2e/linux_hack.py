#!/usr/bin/env python3
"""The Linux hack as a user and XScreenSaver meet it, judged from screenshots like the Windows cases (sparks in the
sky band, a lit water band): its own window and what ends it, a window handed over by id (the tiny preview and a
large one), no frames while that window is unmapped, the root window and XScreenSaver's window with a resize, the window destroyed under it, and seeded frames
written by --frames/--screenshot."""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from display import (Picture, case, check, check_display, display_picture, is_yellow, register_case,  # noqa: E402
                     run_cases, wait_until)
from linux_session import LABEL, LinuxSession  # noqa: E402

TITLE = "Lumiflare"
SCREEN = (0, 0, 1024, 768)
AGREEMENT_SEED = "20261218"


def expect_exit(session, hack, seconds, how):
    """The hack ends with status 0 within `seconds` of `how`."""
    started = time.monotonic()
    code = session.wait_exit(hack, seconds + 3)
    took = time.monotonic() - started
    session.note(f"{how}: exit code {code} after {took:.2f} s")
    check(code is not None, f"{how} did not end the hack")
    check(code == 0, f"{how}: exit code {code}, expected 0")
    check(took <= seconds, f"{how}: the hack took {took:.2f} s to end, more than {seconds} s")


def own_window(session, *options):
    """Starts the hack in its own window; returns (process, its geometry) once it shows the display."""
    hack = session.start_hack(*options)
    window = session.window_named(TITLE)
    rect = window[1:]
    check(rect[2] - rect[0] >= 100 and rect[3] - rect[1] >= 100, f"its own window is only {rect}")
    display_picture(session, rect, "own-window")
    return hack, window


# Its own window ------------------------------------------------------------------------------------------------------
def make_own_window_case(options):
    def run(session):
        hack, window = own_window(session, *options)
        check_display(session, window[1:], "own-window")
        check(session.alive(hack), "the hack ended by itself")
    return run


for name, options in {"by_default": (), "by_window": ("--window",), "by_single_dash_window": ("-window",)}.items():
    register_case(f"own_window_{name}_shows_the_display", make_own_window_case(options), timeout=90, label=LABEL)


@case(timeout=90, label=LABEL)
def fps_shows_the_statistics_lines(session):
    hack, window = own_window(session, "--fps")
    left, top = window[1], window[2]
    band = (left, top, left + 420, top + 42)
    # The two yellow lines cover several per cent of the band; a yellow spark passing through it, far less.
    share = max(session.screenshot("fps").crop(band).fraction(is_yellow) for _ in range(3))
    session.note(f"yellow share of the statistics band with --fps: {share:.4f}")
    check(share > 0.015, f"--fps: no statistics lines at the top left (yellow share {share:.4f})")


def end_with_key(name):
    return lambda session, hack, window: session.key(name)


def end_with_signal(number):
    return lambda session, hack, window: hack.send_signal(number)


ENDINGS = {
    "q": end_with_key("q"),
    "escape": end_with_key("Escape"),
    "close": lambda session, hack, window: session.ask_to_close(window[0]),
    "sigterm": end_with_signal(signal.SIGTERM),
    "sigint": end_with_signal(signal.SIGINT),
}


def make_ending_case(how, end):
    def run(session):
        hack, window = own_window(session)
        # Keys reach the window under the pointer (no window manager gives it the focus).
        session.move((window[1] + window[3]) // 2, (window[2] + window[4]) // 2)
        end(session, hack, window)
        expect_exit(session, hack, 2.0, how)
    return run


for how, end in ENDINGS.items():
    register_case(f"own_window_ends_on_{how}", make_ending_case(how, end), timeout=90, label=LABEL)


# A window given by id ------------------------------------------------------------------------------------------------
WINDOW_ID_CASES = {
    # name: (width, height, option, how the id is written)
    "preview_152x112_decimal": (152, 112, "--window-id", str),
    "large_1024x768_hex_single_dash": (1024, 768, "-window-id", hex),
}


def make_window_id_case(width, height, option, spell):
    def run(session):
        host = session.open_window(width, height)
        hack = session.start_hack(option, spell(host.id))
        check_display(session, host.rect, f"window-id-{width}x{height}")
        check(session.alive(hack), "the hack ended by itself")
    return run


for name, (width, height, option, spell) in WINDOW_ID_CASES.items():
    register_case(f"window_id_{name}_shows_the_display", make_window_id_case(width, height, option, spell),
                  timeout=90, label=LABEL)


@case(timeout=90, label=LABEL)
def window_destroyed_ends_the_hack_within_a_second(session):
    host = session.open_window(320, 240)
    hack = session.start_hack("--window-id", str(host.id))
    display_picture(session, host.rect, "before-destroy")
    host.destroy()
    expect_exit(session, hack, 1.0, "destroying its window")


@case(timeout=90, label=LABEL)
def unmapped_window_draws_no_frames_until_mapped_again(session):
    host = session.open_window(320, 240)
    hack = session.start_hack("--window-id", str(host.id), env=session.counting_frames())
    display_picture(session, host.rect, "mapped")
    check(wait_until(session.frames_put, 5), "no frames counted while the window is mapped")
    host.unmap()
    time.sleep(0.5)  # a frame under way when the window went may still be put
    before = session.frames_put()
    time.sleep(2.0)
    during = session.frames_put()
    session.note(f"frames put: {before} half a second after the unmap, {during} two seconds later")
    check(session.alive(hack), "unmapping its window ended the hack")
    check(during - before <= 2, f"the hack drew {during - before} frames in 2 s while its window was unmapped")
    host.map()
    resumed = wait_until(lambda: session.frames_put() > during + 10, 5)
    check(resumed, f"the hack did not draw again within 5 s of the window's map (frames {session.frames_put()})")
    check_display(session, host.rect, "mapped-again")


# The root window -----------------------------------------------------------------------------------------------------
@case(timeout=90, label=LABEL)
def root_draws_on_the_root_window(session):
    env = dict(session.env)
    env.pop("XSCREENSAVER_WINDOW", None)
    hack = session.start_hack("--root", env=env)
    check_display(session, SCREEN, "root")
    hack.send_signal(signal.SIGTERM)
    expect_exit(session, hack, 2.0, "SIGTERM on the root window")


@case(timeout=120, label=LABEL)
def root_draws_on_the_xscreensaver_window_and_follows_its_resize(session):
    # Xvfb's screen cannot change size (one RandR mode), so the resize is of the window XScreenSaver names.
    host = session.open_window(400, 300)
    hack = session.start_hack("-root", env=dict(session.env, XSCREENSAVER_WINDOW=hex(host.id)))
    check_display(session, host.rect, "xscreensaver-window-400x300")
    host.resize(800, 600)
    # The lower quarter of the larger window, most of it outside the old one, shows the lit water once the hack has
    # followed the resize (a shot may still catch the frame drawn before it, or one half put on the window).
    def lower_right_water():
        corner = display_picture(session, host.rect, "xscreensaver-window-800x600").crop((400, 450, 800, 600))
        return corner if corner.mean() > 25 and corner.distinct_colours() > 50 else None

    corner = wait_until(lower_right_water, 10, interval=0.5)
    check(corner is not None, "after the resize the new lower right shows no water within 10 s")
    check_display(session, host.rect, "xscreensaver-window-800x600")
    host.resize(150, 100)
    check_display(session, host.rect, "xscreensaver-window-150x100")
    check(session.alive(hack), "the hack ended after the resizes")


# Seeded frames -------------------------------------------------------------------------------------------------------
def seeded_frame(session, seed, label):
    path = os.path.join(session.artefacts, f"{label}.png")
    hack = session.start_hack("--root", "--seed", seed, "--frames", "240", "--screenshot", path, label=label)
    code = session.wait_exit(hack, 60)
    check(code == 0, f"--frames 240 --screenshot (seed {seed}): exit code {code}, expected 0")
    check(os.path.isfile(path), f"--screenshot wrote no {path}")
    return Picture.load(path)


@case(timeout=180, label=LABEL, screens=((512, 384),))
def seeded_frames_repeat_and_follow_the_seed(session):
    first = seeded_frame(session, AGREEMENT_SEED, "seed-a")
    check((first.width, first.height) == (512, 384), f"the frame is {first.width} x {first.height}, not 512 x 384")
    lower = first.crop_relative(0.0, 0.75, 1.0, 1.0)
    check(lower.mean() > 25 and lower.distinct_colours() > 50, "the seeded frame shows no lit water")
    # The sparks of this moment are mostly dim (fading): lit pixels as the Windows scene test counts them.
    sky = first.crop_relative(0.0, 0.0, 1.0, 0.5)
    lit = sky.fraction(lambda r, g, b: r + g + b > 120) * sky.width * sky.height
    check(lit > 150, f"the seeded frame has no sparks ({lit:.0f} lit pixels in the sky)")
    again = seeded_frame(session, AGREEMENT_SEED, "seed-a-again")
    repeated = first.differing_fraction(again, tolerance=8)
    other = seeded_frame(session, "7", "seed-7")
    differs = first.differing_fraction(other, tolerance=8)
    session.note(f"differing share: same seed {repeated:.5f}, another seed {differs:.5f}")
    check(repeated < 0.001, f"the same seed drew another frame ({repeated:.4f} of the pixels differ)")
    check(differs > 0.01, f"another seed drew the same frame ({differs:.4f} of the pixels differ)")


if __name__ == "__main__":
    sys.exit(run_cases(LinuxSession))
