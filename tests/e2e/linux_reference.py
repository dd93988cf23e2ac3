#!/usr/bin/env python3
"""The Linux hack's picture checked on its own, with no Wine and no Windows build: the real `lumiflare` on a private
Xvfb (llvmpipe), its seeded frames against references kept in tests/e2e/reference/.

  - The seeded frame (seed 20261218, 240 frames of 1/60 s, 512 x 384: the moment the agreement case compares with
    the Windows frame) against its stored cell signature (reference/seeded_frame_cells.txt, made from the frame that
    agrees with the Windows frame), judged with the agreement measure itself (agreement_measure.compare): the
    same water band and cells, the sparks in the same places and as bright. A driver that rounds otherwise passes; a
    wrong water blend, sprite size, cube orientation, seed or frame step does not (the bounds below: tighter than
    between the two builds, which draw through different pipelines).
  - The same moment at 512 x 384, 1024 x 768 and 1920 x 1080 against the stored frames of the renderer that drew
    every spark as a whole point sprite (reference/seeded_frame_<W>x<H>.png): no pixel may differ by more than 1
    level in any channel. This pins the sprites' footprints to the pixels they can light, and is tied to the driver
    (Mesa's llvmpipe as Debian 12 ships it): on another driver, regenerate the frames from a renderer that agrees.
  - The first statistics line (--fps) of the first seeded frame, read back with tesseract, names the window's size.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from agreement_measure import GRID, Bounds, cells, check_agreement, compare  # noqa: E402
from display import Picture, case, check, register_case, run_cases  # noqa: E402
from linux_session import LABEL, LinuxSession  # noqa: E402
from seeded_frame import SIZE, seeded_frame  # noqa: E402

REFERENCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference")
FRAME_SIZES = (SIZE, (1024, 768), (1920, 1080))
# The agreement measure's bounds for a frame of the same renderer on another rounding: tighter than between the two
# builds. Measured here: the Windows build's frame of the moment (Direct3D under Wine) against the signature, band
# 0.03 levels apart, every water cell within 2 levels, r = 1.000, ratio 0.999. The wrong frames: a water blend
# factor One -> SrcAlpha 0.77 of the cells within 4 levels; the cube faces the other way up 0.82; the eye depth for
# the sprites' eye distance 0.90, r = 0.985, ratio 1.39; a frame step of 1/50 s 0.75, r = -0.03.
BOUNDS = Bounds(band=1.0, cell_tolerance=4, cell_share=0.95, correlation=0.99, ratio=1.1)
PIXEL_LEVELS = 1  # the most any channel of any pixel may differ from the stored frame
STATS_SIZE = (704, 452)  # neither the default window nor a common mode: a size taken from elsewhere shows


def stored_signature():
    """The stored cell signature as a GRID Picture."""
    path = os.path.join(REFERENCE, "seeded_frame_cells.txt")
    with open(path) as stream:
        rows = [line.strip() for line in stream if line.strip() and not line.startswith("#")]
    check(len(rows) == GRID[1] and all(len(row) == GRID[0] * 6 for row in rows), f"{path}: not {GRID} cells")
    return Picture(GRID[0], GRID[1], bytes.fromhex("".join(rows)), path)


@case(timeout=120, label=LABEL, screens=(SIZE,))
def the_seeded_frame_matches_its_stored_signature(session):
    figures = compare(stored_signature(), cells(seeded_frame(session, "seeded_frame.png")), BOUNDS.cell_tolerance)
    session.note(f"against the stored signature: {figures}")
    check_agreement(figures, BOUNDS, "the stored signature", "the frame drawn")


def largest_differences(drawn, stored):
    """(the largest difference of a channel, how many pixels differ by more than PIXEL_LEVELS, the first such pixel)."""
    if drawn.data == stored.data:
        return 0, 0, None
    largest, beyond, first = 0, 0, None
    for offset in range(0, len(stored.data), 3):
        difference = max(abs(drawn.data[offset + k] - stored.data[offset + k]) for k in range(3))
        if difference > PIXEL_LEVELS:
            beyond += 1
            if first is None:
                first = (offset // 3 % stored.width, offset // 3 // stored.width)
        largest = max(largest, difference)
    return largest, beyond, first


def make_pixel_case(size):
    def pixel_case(session):
        drawn = Picture.load(seeded_frame(session, "seeded_frame.png", size=size))
        stored = Picture.load(os.path.join(REFERENCE, f"seeded_frame_{size[0]}x{size[1]}.png"))
        largest, beyond, first = largest_differences(drawn, stored)
        session.note(f"{size}: largest difference {largest} levels, {beyond} pixels beyond {PIXEL_LEVELS}")
        check(beyond == 0, f"{beyond} pixels differ by more than {PIXEL_LEVELS} level from the stored frame "
                           f"(largest {largest}, first at {first})")
    return pixel_case


for frame_size in FRAME_SIZES:
    register_case(f"the_seeded_frame_at_{frame_size[0]}x{frame_size[1]}_keeps_its_pixels", make_pixel_case(frame_size),
                  timeout=150, label=LABEL, screens=(frame_size,))


def check_first_statistics_line(session, path, size):
    """The first statistics line of the frame at path, read back with tesseract, names size as (WxHx32)."""
    # The line's glyphs, four times as large, dark on light, for tesseract.
    strip = os.path.join(session.artefacts, "first_line.png")
    subprocess.run(["convert", path, "-crop", "420x18+0+0", "+repage", "-resize", "400%", "-colorspace", "gray",
                    "-negate", "-threshold", "60%", strip], check=True, timeout=30)
    text = subprocess.run(["tesseract", strip, "-", "--psm", "7"], capture_output=True, text=True, check=True,
                          timeout=60).stdout.strip()
    session.note(f"the first line reads {text!r}")
    match = re.search(r"\((\d+)x(\d+)x32\)", text)
    check(match is not None, f"the first statistics line reads {text!r}: no '(WxHx32)'")
    check((int(match.group(1)), int(match.group(2))) == size,
          f"the first statistics line names {match.group(1)} x {match.group(2)}, the window is {size}")


@case(timeout=120, label=LABEL, screens=(STATS_SIZE,))
def the_first_statistics_line_names_the_window_size(session):
    # The first frame: the rockets still low, nothing behind the lines.
    frame = seeded_frame(session, "statistics.png", frames=1, options=("--fps",))
    check_first_statistics_line(session, frame, STATS_SIZE)


if __name__ == "__main__":
    sys.exit(run_cases(LinuxSession))
