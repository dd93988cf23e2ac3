#!/usr/bin/env python3
"""The Linux hack as a user and XScreenSaver meet it, judged from screenshots like the Windows cases (sparks in the
sky band, a lit water band): its own window and what ends it (keys, close, signals, a dead X server), a window handed
over by id (the tiny preview and a large one), no frames while that window is unmapped or fully covered, the root
window and XScreenSaver's window with a resize (also one made just as the hack starts listening), the window
destroyed under it, the same for a window whose visual has no OpenGL configuration (drawn through a child window),
an ARGB window kept opaque, windows it must refuse, XScreenSaver's standard hack options, and seeded frames written by
--frames/--screenshot with the paths it must refuse at start-up."""
import os
import re
import signal
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from display import (Picture, Skip, case, check, check_display, display_picture, expect_end_within,  # noqa: E402
                     is_yellow, register_case, run_cases, wait_until)
from linux_session import LABEL, LinuxSession  # noqa: E402
from seeded_frame import SEED, SIZE, seeded_frame  # noqa: E402

TITLE = "Lumiflare"
SCREEN = (0, 0, 1024, 768)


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
    "sighup": end_with_signal(signal.SIGHUP),
}


def make_ending_case(how, end):
    def run(session):
        hack, window = own_window(session)
        # Keys reach the window under the pointer (no window manager gives it the focus).
        session.move((window[1] + window[3]) // 2, (window[2] + window[4]) // 2)
        end(session, hack, window)
        expect_end_within(session, hack, 2.0, how, "the hack")
    return run


for how, end in ENDINGS.items():
    register_case(f"own_window_ends_on_{how}", make_ending_case(how, end), timeout=90, label=LABEL)


# A window given by id ------------------------------------------------------------------------------------------------
# The host kinds: a plain window, whose visual the hack draws in, and one whose visual no OpenGL configuration has,
# which the hack covers with a drawing child window of its own.
HOST_KINDS = {"": None, "_through_a_child_window": "visual-without-gl"}


def host_children(session, host):
    """The number of children of the host window, as xwininfo lists them."""
    output = subprocess.run(["xwininfo", "-children", "-id", str(host.id)], env=session.env, capture_output=True,
                            text=True, timeout=20).stdout
    match = re.search(r"^\s*(\d+) child", output, re.MULTILINE)
    return int(match.group(1)) if match else 0


def check_drawing_window(session, host, kind):
    """The hack draws in the host itself, or (kind "visual-without-gl") in one child window of its own."""
    children = host_children(session, host)
    session.note(f"host {kind or 'plain'}: {children} child window(s)")
    check(children == (1 if kind else 0), f"the host window ({kind or 'plain'}) has {children} children")


def lower_right_shows_water(session, host, label):
    """Waits until the lower right quarter of the host, outside any smaller size it had, shows the lit water (a shot
    may still catch a frame drawn before a resize, or one half put on the window)."""
    width, height = host.size
    def water():
        corner = display_picture(session, host.rect, label).crop((width // 2, height * 3 // 4, width, height))
        return corner if corner.mean() > 25 and corner.distinct_colours() > 50 else None

    check(wait_until(water, 10, interval=0.5) is not None, f"{label}: the lower right shows no water within 10 s")


WINDOW_ID_CASES = {
    # name: (width, height, option, how the id is written)
    "preview_152x112_decimal": (152, 112, "--window-id", str),
    "large_1024x768_hex_single_dash": (1024, 768, "-window-id", hex),
}


def make_window_id_case(width, height, option, spell, kind):
    def run(session):
        host = session.open_window(width, height, kind)
        hack = session.start_hack(option, spell(host.id))
        check_display(session, host.rect, f"window-id-{width}x{height}")
        check_drawing_window(session, host, kind)
        check(session.alive(hack), "the hack ended by itself")
    return run


def make_destroyed_case(kind):
    def run(session):
        host = session.open_window(320, 240, kind)
        # A long rest between frames: the end comes from the X connection, not from the rest running out.
        hack = session.start_hack("--window-id", str(host.id), "--delay", "7000000")
        display_picture(session, host.rect, "before-destroy")
        host.destroy()
        expect_end_within(session, hack, 1.0, "destroying its window", "the hack")
    return run


def make_hidden_case(kind, hide, show, hidden, shown):
    """The hack on a host that hide(session, host) takes out of sight and show(session, host, token) brings back."""
    def run(session):
        host = session.open_window(320, 240, kind)
        hack = session.start_hack("--window-id", str(host.id), env=session.counting_frames())
        display_picture(session, host.rect, shown)
        check(wait_until(session.frames_put, 5), f"no frames counted while the window is {shown}")
        token = hide(session, host)
        expect_no_frames_drawn(session, hack, hidden)
        show(session, host, token)
        expect_frames_again(session, host, shown)
    return run


def make_unmapped_case(kind):
    return make_hidden_case(kind, lambda session, host: host.unmap(), lambda session, host, _: host.map(),
                            "unmapped", "mapped")


def make_covered_case(kind):
    # The cover is mapped raised over the whole host.
    return make_hidden_case(kind, lambda session, host: session.open_window(400, 300),
                            lambda session, host, cover: cover.destroy(), "fully covered", "uncovered")


def expect_no_frames_drawn(session, hack, state):
    time.sleep(0.5)  # a frame under way when the window went out of sight may still be put
    before = session.frames_put()
    time.sleep(2.0)
    during = session.frames_put()
    session.note(f"frames put: {before} half a second after the window went {state}, {during} two seconds later")
    check(session.alive(hack), f"the hack ended when its window went {state}")
    check(during - before <= 2, f"the hack drew {during - before} frames in 2 s while its window was {state}")
    session.frames_when_hidden = during


def expect_frames_again(session, host, state):
    during = session.frames_when_hidden
    resumed = wait_until(lambda: session.frames_put() > during + 10, 5)
    check(resumed, f"the hack did not draw again within 5 s of the window being {state} "
                   f"(frames {session.frames_put()})")
    check_display(session, host.rect, f"{state}-again")


def make_resize_on_listen_case(option, kind):
    def run(session):
        # The host is 400 x 300 when the hack starts and 800 x 600 from the moment the hack starts to listen to it.
        host = session.open_window(400, 300, kind)
        host.size = (800, 600)
        env = session.resizing_on_listen(session.env, host, host.size)
        if option == "--root":
            env["XSCREENSAVER_WINDOW"] = str(host.id)
            hack = session.start_hack("--root", env=env)
        else:
            hack = session.start_hack("--window-id", hex(host.id), env=env)
        check(wait_until(lambda: "x11_resize_on_listen: resized" in session.hack_output(), 10),
              "the host was not resized as the hack started listening to it (no XSelectInput on it?)")
        lower_right_shows_water(session, host, "resized-on-listen-800x600")
        check_display(session, host.rect, "resized-on-listen-800x600")
        check(session.alive(hack), "the hack ended by itself")
    return run


for suffix, kind in HOST_KINDS.items():
    for name, (width, height, option, spell) in WINDOW_ID_CASES.items():
        register_case(f"window_id_{name}{suffix}_shows_the_display",
                      make_window_id_case(width, height, option, spell, kind), timeout=90, label=LABEL)
    register_case(f"window_destroyed{suffix}_ends_the_hack_within_a_second", make_destroyed_case(kind), timeout=90,
                  label=LABEL)
    register_case(f"unmapped_window{suffix}_draws_no_frames_until_mapped_again", make_unmapped_case(kind),
                  timeout=90, label=LABEL)
    register_case(f"fully_covered_window{suffix}_draws_no_frames_until_uncovered", make_covered_case(kind),
                  timeout=90, label=LABEL)
    for option in ("--window-id", "--root"):
        register_case(f"{option.strip('-').replace('-', '_')}{suffix}_follows_a_resize_made_as_it_starts_listening",
                      make_resize_on_listen_case(option, kind), timeout=90, label=LABEL)


@case(timeout=90, label=LABEL)
def argb_window_stays_opaque_under_the_statistics_lines(session):
    # A compositor shows a 32-bit window's alpha: every pixel the hack draws, the statistics text too, is opaque.
    host = session.open_window(480, 320, "argb")
    hack = session.start_hack("--window-id", str(host.id), "--fps")
    display_picture(session, host.rect, "argb")
    check_drawing_window(session, host, None)
    band = session.screenshot("argb-fps").crop((0, 0, 420, 42))
    check(band.fraction(is_yellow) > 0.015, "--fps on the ARGB window: no statistics lines at the top left")
    worst = max(host.alpha_below_opaque()[0] for _ in range(3))
    session.note(f"pixels with alpha below 255 on the ARGB window: at most {worst} in three read-backs")
    check(worst == 0, f"{worst} pixels of the ARGB window are translucent (alpha below 255)")
    check(session.alive(hack), "the hack ended by itself")


# Windows it must refuse ----------------------------------------------------------------------------------------------
def expect_refusal(session, hack, mentions, seconds=10, label="hack"):
    """The hack exits with status 1 within `seconds`, its message naming `mentions` (its output in label.log)."""
    code = session.wait_exit(hack, seconds)
    output = session.hack_output(label)
    session.note(f"exit code {code}; output: {output.strip()[:300]}")
    check(code == 1, f"exit code {code}, expected 1 (output: {output.strip()[:200]})")
    check(mentions in output, f"the message does not mention {mentions!r}: {output.strip()[:200]}")


def make_input_only_case(option):
    def run(session):
        host = session.open_window(320, 240, "input-only")
        if option == "--root":
            env = dict(session.env, XSCREENSAVER_WINDOW=hex(host.id))
            hack = session.start_hack("--root", "--frames", "5", env=env)
        else:
            hack = session.start_hack(option, str(host.id))
        expect_refusal(session, hack, "InputOnly")
    return run


for option in ("--window-id", "--root"):
    register_case(f"input_only_window_by_{option.strip('-').replace('-', '_')}_is_refused",
                  make_input_only_case(option), timeout=60, label=LABEL)


@case(timeout=90, label=LABEL)
def malformed_xscreensaver_window_is_refused(session):
    # XScreenSaver writes the id in decimal or 0x hex; anything else names no window (nor the root).
    for index, value in enumerate(("abc", "-1", "0", "0x", "12 ", "017x", "")):
        hack = session.start_hack("--root", env=dict(session.env, XSCREENSAVER_WINDOW=value), label=f"hack-{index}")
        expect_refusal(session, hack, "XSCREENSAVER_WINDOW", label=f"hack-{index}")


# XScreenSaver's standard hack options ---------------------------------------------------------------------------------
def default_visual(session):
    output = subprocess.run(["xdpyinfo"], env=session.env, capture_output=True, text=True, timeout=20).stdout
    return re.search(r"default visual id:\s*(0x[0-9a-f]+)", output).group(1)


def window_visual(session, window_id):
    output = subprocess.run(["xwininfo", "-id", str(window_id)], env=session.env, capture_output=True, text=True,
                            timeout=20).stdout
    return re.search(r"Visual:\s*(0x[0-9a-f]+)", output).group(1)


def make_standard_option_case(options, without_display, expect_visual):
    def run(session):
        env = dict(session.env)
        if without_display:
            env.pop("DISPLAY")
        spelled = [session.display if option == "DISPLAY" else default_visual(session) if option == "DEFAULT_VISUAL"
                   else option for option in options]
        hack = session.start_hack(*spelled, env=env)
        window = session.window_named(TITLE)
        check_display(session, window[1:], "standard-option")
        if expect_visual:
            visual = window_visual(session, window[0])
            check(int(visual, 16) == int(default_visual(session), 16),
                  f"its window has the visual {visual}, not the default visual {default_visual(session)}")
        check(session.alive(hack), "the hack ended by itself")
    return run


STANDARD_OPTION_CASES = {
    # name: (options, DISPLAY removed from the environment, the window must have the screen's default visual)
    "display_names_the_display": (("-display", "DISPLAY"), True, False),
    "display_in_double_dash_form": (("--display", "DISPLAY", "--install"), True, False),
    "install_gives_a_colormap_of_its_own": (("-install",), False, False),
    "visual_default_draws_in_the_default_visual": (("-visual", "default"), False, True),
    "visual_by_id_draws_in_that_visual": (("-visual", "DEFAULT_VISUAL", "-noinstall"), False, True),
    "visual_by_class": (("-visual", "TrueColor"), False, False),
}
for name, (options, without_display, expect_visual) in STANDARD_OPTION_CASES.items():
    register_case(f"standard_option_{name}", make_standard_option_case(options, without_display, expect_visual),
                  timeout=90, label=LABEL)


@case(timeout=90, label=LABEL)
def visual_the_display_cannot_draw_in_is_refused(session):
    for index, visual in enumerate(("PseudoColor", "mono", "0x7", "best-of-all")):
        hack = session.start_hack("-visual", visual, label=f"hack-{index}")
        expect_refusal(session, hack, visual, label=f"hack-{index}")


@case(timeout=90, label=LABEL)
def client_message_other_than_wm_protocols_does_not_close(session):
    hack, window = own_window(session)
    session.ask_to_close(window[0], message_type="LUMIFLARE_SOMETHING_ELSE")
    time.sleep(2.0)
    check(session.alive(hack), "a ClientMessage that is not WM_PROTOCOLS closed the hack")
    session.ask_to_close(window[0])
    expect_end_within(session, hack, 2.0, "WM_PROTOCOLS / WM_DELETE_WINDOW after the other message", "the hack")


# Signals and the X connection ----------------------------------------------------------------------------------------
STOP_SIGNALS = {signal.SIGHUP, signal.SIGINT, signal.SIGTERM}


def signal_mask(pid, name):
    """A signal mask of the process from /proc (SigCgt: caught, SigIgn: ignored) as a set of numbers; empty if gone."""
    try:
        with open(f"/proc/{pid}/status") as stream:
            mask = int(re.search(rf"^{name}:\s*([0-9a-f]+)", stream.read(), re.MULTILINE).group(1), 16)
    except (OSError, AttributeError):
        return set()
    return {number for number in range(1, 65) if mask >> (number - 1) & 1}


def catches_stop_signals(pid):
    """Whether the process has handlers for SIGHUP, SIGINT and SIGTERM."""
    return STOP_SIGNALS <= signal_mask(pid, "SigCgt")


def make_early_signal_case(number):
    def run(session):
        # The signal comes as soon as the handlers are there: before the window and the context are made.
        hack = session.start_hack("--window")
        check(wait_until(lambda: catches_stop_signals(hack.pid), 5, interval=0.001),
              f"the hack never caught {', '.join(s.name for s in sorted(STOP_SIGNALS))}")
        hack.send_signal(number)
        expect_end_within(session, hack, 5.0, f"{signal.Signals(number).name} at start-up", "the hack")
    return run


for number in sorted(STOP_SIGNALS):
    register_case(f"{signal.Signals(number).name.lower()}_at_start_up_ends_the_hack_cleanly",
                  make_early_signal_case(number), timeout=60, label=LABEL)


@case(timeout=90, label=LABEL)
def dead_x_server_ends_the_hack_at_once_with_a_message(session):
    host = session.open_window(320, 240)
    hack = session.start_hack("--window-id", str(host.id), "--delay", "7000000")
    display_picture(session, host.rect, "before-the-server-dies")
    # A write to the dead server's connection would otherwise end it by SIGPIPE (seen once in 30 early deaths).
    check(signal.SIGPIPE in signal_mask(hack.pid, "SigIgn"), "the hack does not ignore SIGPIPE")
    session.xvfb.kill()
    started = time.monotonic()
    code = session.wait_exit(hack, 5)
    took = time.monotonic() - started
    output = session.hack_output()
    session.note(f"the X server killed: exit code {code} after {took:.2f} s; {output.strip()[-200:]}")
    check(code == 1, f"exit code {code} when the X server died, expected 1")
    check(took <= 1.0, f"the hack took {took:.2f} s to notice the dead X server, more than 1 s")
    check("connection to the X display was lost" in output, f"no message on the lost connection: {output[-200:]}")


@case(timeout=120, label=LABEL)
def x_server_dying_at_start_up_ends_the_hack_with_its_message(session):
    # Servers of its own, killed 0 to 40 ms after the hack starts: the span of the GL library's start-up, where a
    # lost connection crashed it (37 of 60 tries before it was guarded).
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "helpers"))
    from early_server_death import one_try
    tries = 30
    outcomes = [one_try(session.hack, 0.040 * index / (tries - 1))[0] for index in range(tries)]
    session.note(f"ends of {tries} tries: {sorted(set((o, outcomes.count(o)) for o in outcomes))}")
    crashes = [o for o in outcomes if o not in ("message", "status 1")]
    check(not crashes, f"{len(crashes)} of {tries} tries did not end with status 1: {crashes}")
    check(outcomes.count("message") >= tries // 3, f"the lost connection was reported in only "
          f"{outcomes.count('message')} of {tries} tries")


@case(timeout=60, label=LABEL)
def unwritable_screenshot_path_is_refused_at_start_up(session):
    folder = os.path.join(session.artefacts, "a-folder")
    os.makedirs(folder)
    paths = (os.path.join(session.artefacts, "missing", "shot.png"), folder, "/proc/lumiflare-shot.png")
    for index, path in enumerate(paths):
        hack = session.start_hack("--root", "--frames", "100000000", "--screenshot", path, label=f"hack-{index}")
        expect_refusal(session, hack, path, seconds=5, label=f"hack-{index}")
    check(os.path.isdir(folder), "the folder given as --screenshot is gone")


@case(timeout=60, label=LABEL)
def screenshot_that_cannot_be_written_keeps_the_device_node(session):
    # /dev/full's device numbers (1, 7): every write fails with ENOSPC, a full disk's stand-in. Needs root (mknod).
    node = os.path.join(session.artefacts, "full")
    try:
        os.mknod(node, 0o666 | stat.S_IFCHR, os.makedev(1, 7))
    except PermissionError:
        raise Skip("mknod needs root")
    hack = session.start_hack("--root", "--frames", "3", "--screenshot", node)
    expect_refusal(session, hack, node, seconds=30)
    check(os.path.exists(node) and stat.S_ISCHR(os.stat(node).st_mode), "the device node given as --screenshot is gone")
    leftovers = [name for name in os.listdir(session.artefacts) if name.startswith("full.")]
    check(not leftovers, f"temporary files left beside the node: {leftovers}")


# The root window -----------------------------------------------------------------------------------------------------
@case(timeout=90, label=LABEL)
def root_draws_on_the_root_window(session):
    env = dict(session.env)
    env.pop("XSCREENSAVER_WINDOW", None)
    hack = session.start_hack("--root", env=env)
    check_display(session, SCREEN, "root")
    hack.send_signal(signal.SIGTERM)
    expect_end_within(session, hack, 2.0, "SIGTERM on the root window", "the hack")


def make_xscreensaver_window_resize_case(kind):
    def run(session):
        # Xvfb's screen cannot change size (one RandR mode), so the resize is of the window XScreenSaver names.
        host = session.open_window(400, 300, kind)
        hack = session.start_hack("-root", env=dict(session.env, XSCREENSAVER_WINDOW=hex(host.id)))
        check_display(session, host.rect, "xscreensaver-window-400x300")
        check_drawing_window(session, host, kind)
        host.resize(800, 600)
        # The lower quarter of the larger window, most of it outside the old one, shows the lit water once the hack
        # has followed the resize.
        lower_right_shows_water(session, host, "xscreensaver-window-800x600")
        check_display(session, host.rect, "xscreensaver-window-800x600")
        host.resize(150, 100)
        check_display(session, host.rect, "xscreensaver-window-150x100")
        check(session.alive(hack), "the hack ended after the resizes")
    return run


for suffix, kind in HOST_KINDS.items():
    register_case(f"root_draws_on_the_xscreensaver_window{suffix}_and_follows_its_resize",
                  make_xscreensaver_window_resize_case(kind), timeout=120, label=LABEL)


# Seeded frames -------------------------------------------------------------------------------------------------------
@case(timeout=180, label=LABEL, screens=(SIZE,))
def seeded_frames_repeat_and_follow_the_seed(session):
    first = Picture.load(seeded_frame(session, "seed-a.png", size=SIZE))
    lower = first.crop_relative(0.0, 0.75, 1.0, 1.0)
    check(lower.mean() > 25 and lower.distinct_colours() > 50, "the seeded frame shows no lit water")
    # The sparks of this moment are mostly dim (fading): lit pixels as the Windows scene test counts them.
    sky = first.crop_relative(0.0, 0.0, 1.0, 0.5)
    lit = sky.fraction(lambda r, g, b: r + g + b > 120) * sky.width * sky.height
    check(lit > 150, f"the seeded frame has no sparks ({lit:.0f} lit pixels in the sky)")
    again = Picture.load(seeded_frame(session, "seed-a-again.png", SEED))
    repeated = first.differing_fraction(again, tolerance=8)
    other = Picture.load(seeded_frame(session, "seed-7.png", 7))
    differs = first.differing_fraction(other, tolerance=8)
    session.note(f"differing share: same seed {repeated:.5f}, another seed {differs:.5f}")
    check(repeated < 0.001, f"the same seed drew another frame ({repeated:.4f} of the pixels differ)")
    check(differs > 0.01, f"another seed drew the same frame ({differs:.4f} of the pixels differ)")


if __name__ == "__main__":
    sys.exit(run_cases(LinuxSession))
