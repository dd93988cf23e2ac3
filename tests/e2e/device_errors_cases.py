#!/usr/bin/env python3
"""The error display on the real lumiflare.scr: with a stand-in "d3d8.dll" that offers no usable device, or one that
the scene accepts but whose creation fails, /s and /t show black windows with a framed box that moves and bounces
and reads the error's text ("Could not find any compatible Direct3D devices.", "Could not create the Direct3D
device.", read with tesseract), /p keeps its window in the host ("No preview available"), and /c shows the message
box instead of the dialog. With Wine's own Direct3D 8, /t and /s create their devices and run until they are closed
or ended by input."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (DISPLAY_NAME, SAVER_CLASS, SC_CLOSE, SCREEN_RECORD_KEY, TWO_MONITORS, WM_CLOSE,  # noqa: E402
                     WM_SYSCOMMAND, case, check, main, wait_until)

BOX_WIDTH, BOX_HEIGHT = 300, 150
SCREEN_RECORD = SCREEN_RECORD_KEY.format(1)
NO_DEVICE_TEXT = "Could not find any compatible Direct3D devices."
CREATION_FAILED_TEXT = "Could not create the Direct3D device."
D3DFMT_X8R8G8B8 = 22
D3DCREATE_HARDWARE_VERTEXPROCESSING_PURE = 0x50
NO_DIRECT3D_TEXT = "Direct3D 8.0 could not be initialized.  Please install the latest version of DirectX."


def start_beside_standin(session, mode, *switches):
    """The saver with `switches`, the stand-in in place of the system's d3d8.dll in `mode`: (saver, its first
    window, that window's client area)."""
    env = session.use_d3d8_creation_standin(mode)
    saver = session.start_saver(*switches, env=env)
    window = session.wait_window(30, class_=SAVER_CLASS)
    return saver, window, window["client"]


def white_box(picture_path, area):
    """The bounding box (left, top, right, bottom, in screen pixels) of the near-white pixels inside `area` of a
    screenshot, or None. The error box is filled with the window colour (white) over black."""
    left, top, right, bottom = area
    output = subprocess.run(["convert", picture_path, "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                             "-fuzz", "6%", "-fill", "black", "+opaque", "white", "-format", "%@", "info:"],
                            capture_output=True, text=True, timeout=30, check=True).stdout.strip()
    # "WxH+X+Y"; an all-black picture trims to nothing (0x0 or 1x1).
    size, _, offset = output.partition("+")
    width, _, height = size.partition("x")
    x, _, y = offset.partition("+")
    if not (width.isdigit() and height.isdigit()) or int(width) < 4 or int(height) < 4:
        return None
    return (left + int(x), top + int(y), left + int(x) + int(width), top + int(y) + int(height))


def box_series(session, area, label, seconds, interval=0.8):
    """Screenshots for `seconds`; returns [(time, box)] with the white box found in `area` of each."""
    # Each shot is timed at the middle of its capture; the boxes are found afterwards, so that the time the
    # picture analysis takes on a loaded machine does not skew the motion measured from the timestamps.
    shots = []
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        picture = session.screenshot(label)
        shots.append((session.last_capture_time - start, picture))
        time.sleep(interval)
    return [(moment, white_box(picture.path, area), picture) for moment, picture in shots]


def box_text(picture_path, box):
    """The text in `box` of a screenshot, read with tesseract, its lines joined and its white space collapsed."""
    left, top, right, bottom = box
    image = picture_path + ".box.png"
    # Three times the size: the box's text is small for the OCR.
    subprocess.run(["convert", picture_path, "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                    "-colorspace", "gray", "-scale", "300%", image], check=True, timeout=30)
    text = subprocess.run(["tesseract", image, "-", "--psm", "6"], capture_output=True, text=True, timeout=60,
                          check=True).stdout
    return " ".join(text.split())


def check_framed_box_with_text(picture, box, area, what, expected_text):
    """The box has the expected size, shows expected_text (white space aside) in dark letters, and everything else in
    the area is black."""
    left, top, right, bottom = box
    # The white inside lies within the one-pixel black frame.
    check(abs((right - left) - (BOX_WIDTH - 2)) <= 3 and abs((bottom - top) - (BOX_HEIGHT - 2)) <= 3,
          f"{what}: box {right - left} x {bottom - top}, expected about {BOX_WIDTH} x {BOX_HEIGHT}")
    inside = picture.crop(box)
    dark = inside.fraction(lambda r, g, b: max(r, g, b) < 110)
    check(0.005 < dark < 0.35, f"{what}: {dark:.3f} of the box is dark; expected a line or two of text")
    text = box_text(picture.path, box)
    check(text == " ".join(expected_text.split()), f"{what}: the box reads {text!r}, expected {expected_text!r}")
    whole = picture.crop(area)
    area_pixels = (area[2] - area[0]) * (area[3] - area[1])
    lit = whole.fraction(lambda r, g, b: max(r, g, b) > 40)
    box_share = (BOX_WIDTH * BOX_HEIGHT) / area_pixels
    check(lit <= box_share * 1.05, f"{what}: {lit:.3f} of the window is lit; only the box ({box_share:.3f}) may be")


def check_moves_and_bounces(series, area, what):
    """The box moves right at a tenth of the area's width per second, turns at the right edge and comes back."""
    boxes = [(t, box) for t, box, _ in series if box is not None]
    check(len(boxes) >= len(series) - 1 and len(boxes) >= 3, f"{what}: the box was found in only {len(boxes)} of "
          f"{len(series)} screenshots")
    lefts = [box[0] for _, box in boxes]
    check(len(set(lefts)) >= 3, f"{what}: the box does not move: left edges {lefts}")
    for _, (left, top, right, bottom) in boxes:
        check(left >= area[0] and top >= area[1] and right <= area[2] and bottom <= area[3],
              f"{what}: box {left, top, right, bottom} leaves the window {area}")
    check(lefts[1] > lefts[0] and lefts[-1] < lefts[-2], f"{what}: no turn from right to left: left edges {lefts}")
    # Between the first shot (before the turn) and the last (after it) the box ran speed x time; the turning point
    # e satisfies (e - first) + (e - last) = speed x time. It must be the right edge, less the box's width (the
    # white inside starts one pixel in).
    (t0, first), (t1, last) = boxes[0], boxes[-1]
    speed = (area[2] - area[0]) * 0.1
    turn = (first[0] + last[0] + speed * (t1 - t0)) / 2
    edge = area[2] - BOX_WIDTH + 1
    check(abs(turn - edge) <= 40, f"{what}: the box turned at {turn:.0f}, not at the edge {edge}; lefts {lefts}")
    return lefts, turn


def check_creation_failed_once(session, window, full_screen):
    """The saver passed every device check on the stand-in's adapter and asked once for a device presenting into
    `window` (a full-screen one in the screen's size and desktop format, or a windowed one), on a pure device with
    hardware vertex processing as the adapter offers; the stand-in refused it."""
    records = session.creation_records()
    session.note(f"device creations: {records}")
    check(len(records) == 1, f"expected one device creation, got {records}")
    record = records[0]
    size = (1024, 768) if full_screen else (0, 0)
    check(record["window"] == window and record["windowed"] == (0 if full_screen else 1) and
          (record["width"], record["height"]) == size and record["format"] == D3DFMT_X8R8G8B8 and
          record["behavior"] == D3DCREATE_HARDWARE_VERTEXPROCESSING_PURE and record["result"] != 0,
          f"the device creation was not the expected one for window {window}: {record}")


@case(timeout=150)
def no_device_full_screen_shows_the_bouncing_box_and_a_key_ends_it(session):
    saver, window, area = start_beside_standin(session, "no-device", "/s")
    check(area == (0, 0, 1024, 768), f"the saver window covers {area}, not the screen")
    time.sleep(1.0)
    # 1024 x 768: the box starts at (362, 309) moving 102.4 and 38.4 pixels per second; it meets the right edge
    # after about 3.5 s.
    series = box_series(session, area, "full-screen", 7.5)
    first = next((entry for entry in series if entry[1] is not None), None)
    check(first is not None, "no error box on the screen")
    check_framed_box_with_text(first[2], first[1], area, "full screen", NO_DEVICE_TEXT)
    lefts, turn = check_moves_and_bounces(series, area, "full screen")
    session.note(f"full-screen box left edges {lefts}, turned at {turn:.0f}")
    check(session.alive(saver), "the saver ended by itself")
    session.key("space")
    code = session.wait_exit(saver, 15)
    check(code == 0, f"a key did not end the saver (exit {code})")


@case(timeout=150)
def failed_creation_test_window_shows_the_bouncing_box_until_closed(session):
    saver, window, area = start_beside_standin(session, "create-fails", "/t")
    check((area[2] - area[0], area[3] - area[1]) == (600, 400), f"test window client {area}")
    time.sleep(1.0)
    # 600 x 400: from (150, 125) at 60 and 20 pixels per second; the right edge comes after 2.5 s.
    series = box_series(session, area, "test-window", 5.5)
    first = next((entry for entry in series if entry[1] is not None), None)
    check(first is not None, "no error box in the test window")
    check_framed_box_with_text(first[2], first[1], area, "test window", CREATION_FAILED_TEXT)
    lefts, turn = check_moves_and_bounces(series, area, "test window")
    session.note(f"test-window box left edges {lefts}, turned at {turn:.0f}")
    check_creation_failed_once(session, window["hwnd"], full_screen=False)
    session.post(window["hwnd"], WM_SYSCOMMAND, SC_CLOSE, 0)
    code = session.wait_exit(saver, 15)
    check(code == 0, f"closing the test window did not end the saver (exit {code})")


@case(timeout=120)
def failed_creation_preview_keeps_its_window_and_ends_with_the_host(session):
    # Wine 8 does not show the GDI drawing of a child window inside another process's window (the preview host's),
    # so the "No preview available" box is checked by the Windows device tests, painted into a bitmap; here the
    # preview's window must stay in the host, the saver must keep running in its error display, and end with it.
    host, host_window = session.start_preview_host(152, 112)
    saver, window, area = start_beside_standin(session, "create-fails", "/p", str(host_window))
    check(window["parent"] == host_window, f"the preview window's parent is {window['parent']}, not the host")
    check((area[2] - area[0], area[3] - area[1]) == (152, 112), f"preview client {area}")
    time.sleep(2.0)
    check(session.alive(saver), "the preview ended by itself after the failed creation")
    check_creation_failed_once(session, window["hwnd"], full_screen=False)
    session.screenshot("preview")
    session.post(host_window, WM_CLOSE, 0, 0)
    code = session.wait_exit(saver, 15)
    check(code == 0, f"the preview did not end with its host (exit {code})")
    check(session.wait_exit(host, 5) == 0, "the preview host did not end")


@case(timeout=120)
def failed_creation_full_screen_shows_its_text_and_a_key_ends_it(session):
    saver, window, area = start_beside_standin(session, "create-fails", "/s")
    check(area == (0, 0, 1024, 768), f"the saver window covers {area}, not the screen")

    def box_found():
        picture = session.screenshot("full-screen")
        box = white_box(picture.path, area)
        return (picture, box) if box is not None else None

    found = wait_until(box_found, 15, 0.5)
    check(found, "no error box on the screen")
    check_framed_box_with_text(found[0], found[1], area, "full screen", CREATION_FAILED_TEXT)
    # The only mode failed and no other is left to fall back to: nothing was created, so nothing is recorded.
    check_creation_failed_once(session, window["hwnd"], full_screen=True)
    check(not session.registry_has(SCREEN_RECORD), f"{SCREEN_RECORD} was written although no device was created")
    session.key("space")
    code = session.wait_exit(saver, 15)
    check(code == 0, f"a key did not end the saver (exit {code})")


@case(timeout=150, two_monitors=True)
def failed_creation_on_one_of_two_monitors_shows_the_box_on_both(session):
    # Every creation on adapter 1, the second monitor's, fails in every mode: the first monitor's device comes up,
    # then the error display releases it, and each monitor shows the box, placed and moved within its own monitor.
    saver, _, _ = start_beside_standin(session, "fail-all:1", "/s")
    monitors = TWO_MONITORS

    def both_windows():
        found = [w for w in session.windows() if w["kind"] == "window" and w["class_"] == SAVER_CLASS]
        return found if len(found) == 2 else None

    windows = wait_until(both_windows, 30, 0.5)
    check(windows and sorted(w["rect"] for w in windows) == list(monitors), f"saver windows {session.windows()}")

    def boxes_on_both():
        picture = session.screenshot("two-monitors")
        boxes = [white_box(picture.path, monitor) for monitor in monitors]
        return (picture, boxes) if all(boxes) else None

    found = wait_until(boxes_on_both, 20, 0.5)
    check(found, "the error box does not show on both monitors")
    picture, boxes = found
    for index, (monitor, box) in enumerate(zip(monitors, boxes)):
        check_framed_box_with_text(picture, box, monitor, f"monitor {index + 1}", CREATION_FAILED_TEXT)
    # Both boxes are placed in the same pass at the centre of their monitors and move alike.
    offsets = [(box[0] - monitor[0], box[1] - monitor[1]) for monitor, box in zip(monitors, boxes)]
    session.note(f"boxes at {boxes}, offsets within their monitors {offsets}")
    check(all(abs(a - b) <= 12 for a, b in zip(*offsets)), f"the boxes stand apart within their monitors: {offsets}")

    records = session.creation_records()
    session.note(f"device creations: {records}")
    first = [r for r in records if r["rect"] == monitors[0]]
    second = [r for r in records if r["rect"] == monitors[1]]
    check(len(first) == 1 and first[0]["result"] == 0, f"the first monitor's creations: {first}")
    check(second and all(r["result"] != 0 for r in second), f"the second monitor's creations: {second}")
    check(not any(session.registry_has(SCREEN_RECORD_KEY.format(n)) for n in (1, 2)),
          "a screen record was written although no fallback succeeded")
    session.key("space")
    code = session.wait_exit(saver, 15)
    check(code == 0, f"a key did not end the saver (exit {code})")


def check_config_message_box(session, mode, expected_text):
    env = session.use_d3d8_creation_standin(mode)
    saver = session.start_saver("/c", env=env)
    box = session.wait_window(30, class_="#32770")
    texts = [w["text"] for w in session.windows() if w["kind"] == "child" and w["parent"] == box["hwnd"]]
    session.screenshot("message-box")
    check(expected_text in texts, f"message box texts {texts}, expected {expected_text!r}")
    check(box["text"] == DISPLAY_NAME, f"caption {box['text']!r}, expected {DISPLAY_NAME!r}")
    check(not any(w["id"] == 1012 for w in session.windows() if w["kind"] == "child"), "the dialog was shown")
    session.key("Return")
    code = session.wait_exit(saver, 15)
    check(code == 0, f"the saver did not end after the message box (exit {code})")


@case(timeout=90)
def no_device_config_shows_the_message_box(session):
    check_config_message_box(session, "no-device", NO_DEVICE_TEXT)


@case(timeout=90)
def no_direct3d_config_shows_the_message_box(session):
    check_config_message_box(session, "no-direct3d", NO_DIRECT3D_TEXT)


def error_box_shown(session, area, label):
    """Whether the error box shows in `area`: a white rectangle of the box's size, not the scene's bright sparks or
    water. Notes how much of the area is lit, as a sign of the scene's picture."""
    picture = session.screenshot(label)
    lit = picture.crop(area).fraction(lambda r, g, b: max(r, g, b) > 40)
    session.note(f"{label}: {lit:.3f} of the window lit")
    box = white_box(picture.path, area)
    if box is None:
        return False
    left, top, right, bottom = box
    if abs((right - left) - (BOX_WIDTH - 2)) > 3 or abs((bottom - top) - (BOX_HEIGHT - 2)) > 3:
        return False
    return picture.crop(box).fraction(lambda r, g, b: min(r, g, b) > 230) > 0.7


@case(timeout=120)
def real_direct3d_test_window_runs_until_closed(session):
    saver = session.start_saver("/t")
    window = session.wait_window(30, class_=SAVER_CLASS)
    time.sleep(3.0)
    check(session.alive(saver), "the saver ended by itself")
    check(not error_box_shown(session, window["client"], "test-window"),
          "the error box shows: the windowed device was not created")
    session.post(window["hwnd"], WM_SYSCOMMAND, SC_CLOSE, 0)
    code = session.wait_exit(saver, 15)
    check(code == 0, f"closing the window did not end the saver (exit {code})")


def start_full_screen(session):
    saver = session.start_saver("/s")
    window = session.wait_window(30, class_=SAVER_CLASS)
    check(window["rect"] == (0, 0, 1024, 768), f"the saver window covers {window['rect']}, not the screen")
    time.sleep(3.0)  # the devices are up and the start-up moves are forgotten
    check(session.alive(saver), "the saver ended by itself")
    check(not error_box_shown(session, window["client"], "full-screen"), "the error box shows: no full-screen device")
    return saver


@case(timeout=120)
def real_direct3d_full_screen_ends_on_a_key(session):
    saver = start_full_screen(session)
    session.key("a")
    check(session.wait_exit(saver, 15) == 0, "a key did not end the saver")
    # The device came up in the mode first chosen, so no screen record was written.
    check(not session.registry_has(SCREEN_RECORD), f"{SCREEN_RECORD} was written without a fallback")


@case(timeout=120)
def real_direct3d_full_screen_ends_on_a_click(session):
    saver = start_full_screen(session)
    session.xdotool("click", "1")
    check(session.wait_exit(saver, 15) == 0, "a click did not end the saver")


@case(timeout=120)
def real_direct3d_full_screen_ends_on_the_sixth_mouse_move(session):
    saver = start_full_screen(session)
    # The system reports the pointer once where it stands when the loop starts; that first report counts, so the
    # user's fifth move is the sixth counted one (the sixth if the system made no such report).
    ended_after = None
    for step in range(6):
        session.move(100 + 40 * step, 100 + 30 * step)
        if session.wait_exit(saver, 0.8) is not None:
            ended_after = step + 1
            break
    session.note(f"ended after {ended_after} pointer moves")
    check(ended_after is not None, "six mouse moves did not end the saver")
    check(ended_after >= 5, f"the saver ended after only {ended_after} mouse moves")
    check(saver.returncode == 0, f"exit code {saver.returncode}")


if __name__ == "__main__":
    sys.exit(main())
