#!/usr/bin/env python3
"""The Wayland client on a real compositor: `lumiflare` on a headless sway of its own per case (wayland_session.py),
judged from grim's pictures of the outputs and sway's own account of its windows.

  - The window: the scene in it; the seeded frame agrees with the X11 hack's frame of the same moment by the
    agreement measure; a new size is followed; F enters and leaves full screen; q, Escape and the compositor's
    close end it with status 0.
  - --saver on two outputs: each output shows a scene of its own; a key ends it; the pointer moved as often as the
    mouse rule tolerates leaves it running, once more ends it; a button ends it; an output added while it runs gets
    a surface.
  - swayidle runs the saver on idle (the README's line), a key ends it.
  - --wallpaper lies below a window another client opens.
  - The compositor killed while the client draws: status 1 and a message, within 1 s.
  - The window's buffer follows the output's scale; the first statistics line (--fps) names the window's size.
  - Weston 10 (headless, no layer shell): the window, the saver as a full-screen window, the wallpaper refused.
"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from display import Picture, Skip, case, check, check_display, display_picture, expect_end_within, register_case, run_cases, wait_until  # noqa: E402,E501
from agreement_measure import cells, check_agreement, compare  # noqa: E402
from linux_reference import BOUNDS as SAME_RENDERER_BOUNDS, PIXEL_LEVELS, STATS_SIZE  # noqa: E402
from linux_reference import check_first_statistics_line, largest_differences  # noqa: E402
from seeded_frame import FRAMES, SEED, seeded_frame  # noqa: E402
from wayland_session import LABEL, WaylandSession  # noqa: E402

TOLERATED_MOVES = 5  # the mouse rule's (src/core/mouse_rule.h): the sixth counted move ends the saver
MAGENTA = "ff00ff"


def full(session):
    return (0, 0, *session.size)


def window_case(function):
    return case(timeout=120, label=LABEL)(function)


@window_case
def the_window_shows_the_scene(session):
    client = session.start_client()
    window = wait_until(lambda: session.window("lumiflare"), 20)
    check(window is not None, "no window with the app id lumiflare within 20 s")
    check(window["name"] == "Lumiflare", f"the window's title is {window['name']!r}, not 'Lumiflare'")
    check_display(session, full(session), "window")
    check(session.alive(client), "the client ended on its own")


@case(timeout=150, label=LABEL, screens=((512, 384),))
def the_seeded_frame_agrees_with_the_x11_hack(session):
    wayland_frame = os.path.join(session.home, "wayland_frame.png")
    client = session.start_client("--seed", str(SEED), "--frames", str(FRAMES), "--screenshot", wayland_frame)
    code = session.wait_exit(client, 120)
    check(code == 0, f"lumiflare --frames {FRAMES} --screenshot on Wayland: exit code {code}, expected 0")
    kept = os.path.join(session.artefacts, "wayland_frame.png")
    shutil.copy(wayland_frame, kept)
    picture = Picture.load(kept)
    check((picture.width, picture.height) == session.size,
          f"the Wayland frame is {picture.width} x {picture.height}, not the output's {session.size}")
    # The same program on the session's X display (the Wayland one hidden from it), as the X11 hack.
    x11_frame = seeded_frame(session, "x11_frame.png", size=session.size, seconds=120, start=lambda *arguments, label:
                             session.start_hack("--root", *arguments, env=dict(session.env, WAYLAND_DISPLAY=""),
                                                label=label))
    figures = compare(cells(x11_frame), cells(kept), SAME_RENDERER_BOUNDS.cell_tolerance)
    session.note(f"the Wayland frame against the X11 frame: {figures}")
    check_agreement(figures, SAME_RENDERER_BOUNDS, "the X11 hack's frame", "the Wayland frame")
    # One renderer on one driver: the same pixels, but for a level of rounding (a 10-bit buffer rounds otherwise).
    largest, beyond, first = largest_differences(picture, Picture.load(x11_frame))
    session.note(f"pixel by pixel: largest difference {largest} levels, {beyond} pixels beyond {PIXEL_LEVELS}")
    check(beyond == 0, f"{beyond} pixels of the Wayland frame differ from the X11 frame by more than {PIXEL_LEVELS} "
                       f"level (largest {largest}, first at {first})")


@window_case
def the_window_follows_a_new_size(session):
    session.start_client()
    check(wait_until(lambda: session.window("lumiflare"), 20), "no lumiflare window within 20 s")
    display_picture(session, full(session), "before")
    # Another height moves the horizon (two thirds down): a frame kept at the old size would show sky where the
    # water now is.
    session.swaymsg("output", "*", "resolution", "800x480")
    resized = wait_until(lambda: (session.window("lumiflare") or {}).get("rect", {}).get("height") == 480, 20)
    check(resized, "sway did not give the window the new output's size")
    session.size = (800, 480)
    check_display(session, full(session), "after")


@window_case
def the_window_draws_at_the_outputs_scale(session):
    # At scale 2 the 1024 x 768 output holds a 512 x 384 window: its buffer is the output's pixels, 1024 x 768 (a
    # client that ignored the scale would draw 512 x 384, and sway would stretch it).
    session.swaymsg("output", "*", "scale", "2")
    frame = os.path.join(session.home, "scaled_frame.png")
    client = session.start_client("--frames", "60", "--screenshot", frame)
    code = session.wait_exit(client, 60)
    check(code == 0, f"lumiflare --frames 60 --screenshot at scale 2: exit code {code}, expected 0")
    window = session.window("lumiflare")
    session.note(f"the window's rect at scale 2: {window and window['rect']}")
    picture = Picture.load(shutil.copy(frame, os.path.join(session.artefacts, "scaled_frame.png")))
    check((picture.width, picture.height) == session.size,
          f"at scale 2 the frame is {picture.width} x {picture.height}, not the output's {session.size}")


@case(timeout=120, label=LABEL, screens=(STATS_SIZE,))
def the_first_statistics_line_names_the_windows_size(session):
    # sway's first configure leaves the size to the window (its own 600 x 400 for the first frame), the next one
    # tiles it over the output: a few frames later the rockets are still low, nothing behind the lines.
    frame = os.path.join(session.home, "statistics.png")
    client = session.start_client("--fps", "--seed", str(SEED), "--frames", "10", "--screenshot", frame)
    code = session.wait_exit(client, 60)
    check(code == 0, f"lumiflare --fps --frames 10 --screenshot: exit code {code}, expected 0")
    check_first_statistics_line(session, shutil.copy(frame, os.path.join(session.artefacts, "statistics.png")),
                                STATS_SIZE)


@window_case
def f_enters_and_leaves_full_screen(session):
    keyboard = session.keyboard()
    session.start_client()
    check(wait_until(lambda: session.window("lumiflare"), 20), "no lumiflare window within 20 s")
    display_picture(session, full(session), "window")
    for expected in (1, 0):
        keyboard.press("f")
        entered = wait_until(lambda: session.window("lumiflare")["fullscreen_mode"] == expected, 10)
        check(entered, f"after F the window's full-screen mode is not {expected}")
        check_display(session, full(session), f"fullscreen-{expected}")


def make_key_case(key):
    def key_ends_the_window(session):
        keyboard = session.keyboard()
        client = session.start_client()
        check(wait_until(lambda: session.window("lumiflare"), 20), "no lumiflare window within 20 s")
        display_picture(session, full(session), "window")
        keyboard.press(key)
        expect_end_within(session, client, 5, f"the key {key!r}")
    return key_ends_the_window


for end_key in ("q", "Escape"):
    register_case(f"{end_key.lower()}_ends_the_window_with_status_0", make_key_case(end_key), timeout=120,
                  label=LABEL)


@window_case
def the_compositors_close_ends_the_window_with_status_0(session):
    client = session.start_client()
    check(wait_until(lambda: session.window("lumiflare"), 20), "no lumiflare window within 20 s")
    display_picture(session, full(session), "window")
    session.swaymsg("[app_id=lumiflare]", "kill")  # sway's close: xdg_toplevel.close
    expect_end_within(session, client, 5, "sway's close")


def saver_on_each_output(session, client):
    """Each output's picture of the saver, once each shows the display."""
    pictures = {}
    for output in session.output_names():
        session.judged_output = output
        pictures[output] = check_display(session, full(session), f"saver-{output}")
        check(session.alive(client), "the saver ended on its own")
    session.judged_output = None
    return pictures


@case(timeout=150, label=LABEL)
def the_saver_draws_its_own_scene_on_each_output_and_a_key_ends_it(session):
    session.swaymsg("create_output")
    check(wait_until(lambda: len(session.output_names()) == 2, 10), "sway did not add the second output")
    keyboard = session.keyboard()
    client = session.start_client("--saver")
    pictures = list(saver_on_each_output(session, client).values())
    differing = pictures[0].differing_fraction(pictures[1])
    session.note(f"the two outputs' pictures differ in {differing:.3f} of the pixels")
    check(differing > 0.02, f"the two outputs show the same picture ({differing:.3f} of the pixels differ)")
    keyboard.press("a")
    expect_end_within(session, client, 5, "a key")


@case(timeout=150, label=LABEL)
def the_saver_tolerates_the_rules_moves_and_ends_on_the_next(session):
    pointer = session.pointer()
    client = session.start_client("--saver")
    session.judged_output = session.output_names()[0]
    display_picture(session, full(session), "saver")
    # The saver's surface appearing under the pointer is the rule's first report (the pointer enters it there), as
    # a window appearing under the mouse gets its first move message on Windows: the rest of the tolerated moves
    # are motions.
    for _ in range(TOLERATED_MOVES - 1):
        pointer.motion(7, 5)
    # Each motion was handled by sway before its answer: the saver has seen them all and still draws.
    check_display(session, full(session), "after-tolerated-moves")
    check(session.alive(client), f"{TOLERATED_MOVES} pointer reports ended the saver")
    pointer.motion(7, 5)
    expect_end_within(session, client, 5, f"the pointer's report number {TOLERATED_MOVES + 1}")


@case(timeout=150, label=LABEL)
def a_button_ends_the_saver(session):
    pointer = session.pointer()
    client = session.start_client("--saver")
    session.judged_output = session.output_names()[0]
    display_picture(session, full(session), "saver")
    pointer.click()
    expect_end_within(session, client, 5, "a click")


@case(timeout=150, label=LABEL)
def an_output_added_while_the_saver_runs_gets_its_scene(session):
    client = session.start_client("--saver")
    first = session.output_names()[0]
    session.judged_output = first
    display_picture(session, full(session), "first-output")
    session.swaymsg("create_output")
    added = wait_until(lambda: [name for name in session.output_names() if name != first], 10)
    check(added, "sway did not add an output")
    session.judged_output = added[0]
    check_display(session, full(session), "added-output")
    check(session.alive(client), "the saver ended when an output was added")


@case(timeout=150, label=LABEL)
def swayidle_starts_the_saver_on_idle_and_a_key_ends_it(session):
    if shutil.which("swayidle") is None:
        raise Skip("no swayidle")
    keyboard = session.keyboard()
    # The README's line, with a timeout of a second: nothing types or moves meanwhile.
    session.as_user("swayidle", "-w", "timeout", "1", f"{session.program} --saver", label="swayidle")
    running = wait_until(lambda: session.find_program_processes(), 20)
    check(running, "swayidle did not start lumiflare --saver within 20 s of idling")
    session.judged_output = session.output_names()[0]
    check_display(session, full(session), "idle-saver")
    keyboard.press("a")
    check(wait_until(lambda: not session.find_program_processes(), 10), "a key did not end the saver swayidle started")


@case(timeout=150, label=LABEL)
def the_wallpaper_lies_below_another_clients_window(session):
    client = session.start_client("--wallpaper")
    check_display(session, full(session), "wallpaper")
    window = session.test_window(320, 240, MAGENTA)
    check(window.size == (320, 240), f"the test window was configured to {window.size}, not 320 x 240")
    node = wait_until(lambda: session.window("lumiflare-test-window"), 10)
    rect = node["rect"]
    box = (rect["x"], rect["y"], rect["x"] + rect["width"], rect["y"] + rect["height"])

    def window_on_top():
        picture = session.grab(label="window-over-wallpaper")
        inside = picture.crop(box).fraction(lambda r, g, b: r > 240 and g < 16 and b > 240)
        return (inside, picture) if inside > 0.99 else None

    shown = wait_until(window_on_top, 10, interval=0.5)
    check(shown, "the test window's pixels are not on top of the wallpaper")
    picture = shown[1]
    # Around the window, the wallpaper still draws: the water below the window's box is lit.
    below = picture.crop((0, int(session.size[1] * 0.8), session.size[0], session.size[1]))
    check(below.mean() > 25 and below.distinct_colours() > 50, "the wallpaper does not show around the window")
    check(session.alive(client), "the wallpaper ended when a window opened")


@window_case
def the_compositor_killed_ends_the_client_with_status_1_within_1_s(session):
    client = session.start_client()
    check(wait_until(lambda: session.window("lumiflare"), 20), "no lumiflare window within 20 s")
    display_picture(session, full(session), "window")
    session.kill_compositor()
    killed = time.monotonic()
    code = session.wait_exit(client, 10)
    took = time.monotonic() - killed
    session.note(f"ended {took:.3f} s after the compositor was killed, status {code}")
    check(code == 1, f"the client's exit status is {code}, expected 1")
    check(took <= 1.0, f"the client took {took:.2f} s to end, more than 1 s")
    output = session.client_output()
    check("Wayland compositor" in output, f"no message about the lost compositor: {output!r}")


def weston(session):
    """A headless weston of the session's size as the user: the environment for its clients."""
    if shutil.which("weston") is None:
        raise Skip("no weston")
    socket = "lumiflare-weston"
    server = session.as_user("weston", "--backend=headless-backend.so", "--use-pixman",
                             f"--width={session.size[0]}", f"--height={session.size[1]}", f"--socket={socket}",
                             "--idle-time=0", label="weston")
    check(wait_until(lambda: os.path.exists(os.path.join(session.runtime, socket)), 20),
          f"weston made no socket within 20 s ({server.poll()})")
    return dict(session.user_env, WAYLAND_DISPLAY=socket)


def weston_frame(session, env, name, *options):
    """The client's last --frames frame on weston, as a Picture."""
    frame = os.path.join(session.home, name)
    client = session.as_user(session.program, "--seed", str(SEED), "--frames", "60", "--screenshot", frame, *options,
                             env=env, label=f"client-{name}")
    code = session.wait_exit(client, 120)
    check(code == 0, f"lumiflare {' '.join(options)} --frames 60 --screenshot on weston: exit code {code}")
    picture = Picture.load(shutil.copy(frame, os.path.join(session.artefacts, name)))
    water = picture.crop_relative(0.0, 0.75, 1.0, 1.0)
    check(water.mean() > 25 and water.distinct_colours() > 50, f"{name}: no lit water")
    return picture


@case(timeout=150, label=LABEL, screens=((512, 384),))
def weston_runs_the_window_and_the_saver_without_a_layer_shell(session):
    env = weston(session)
    # Weston leaves a window's size to the client: the default 600 x 400.
    window = weston_frame(session, env, "weston_window.png")
    check((window.width, window.height) == (600, 400), f"the window is {window.width} x {window.height}")
    # Weston 10 has no layer shell: the saver is a full-screen window on its output.
    saver = weston_frame(session, env, "weston_saver.png", "--saver")
    check((saver.width, saver.height) == session.size,
          f"the saver's full-screen window is {saver.width} x {saver.height}, not the output's {session.size}")
    # The wallpaper needs the layer shell: refused with a message.
    wallpaper = session.as_user(session.program, "--wallpaper", env=env, label="client-wallpaper")
    code = session.wait_exit(wallpaper, 20)
    check(code == 1, f"--wallpaper without a layer shell: exit code {code}, expected 1")
    check("layer shell" in session.client_output("client-wallpaper"), "no message about the missing layer shell")


if __name__ == "__main__":
    sys.exit(run_cases(WaylandSession))
