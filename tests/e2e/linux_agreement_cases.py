#!/usr/bin/env python3
"""The two builds agree: the Linux hack's frame and the Windows build's frame (Wine's real Direct3D 8 device) of the
same seeded moment show the same scene. The Windows frame is the one the Windows scene test writes
(tests/windows/scene/scene_display_test.cpp: seed 20261218, 240 frames of 1/60 s, 512 x 384, scene_frame.png); the
Linux frame is `lumiflare --root --seed 20261218 --frames 240 --screenshot` on a 512 x 384 Xvfb.

The frames are judged with the agreement measure (agreement_measure.py) at its own bounds, and pixel by pixel.

Runs in the Windows configuration (cmake/windows/linux_agreement.cmake), which passes the native build's hack and the
Windows frame in LUMIFLARE_LINUX_HACK and LUMIFLARE_WINDOWS_SCENE_FRAME."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from agreement_measure import (BOUNDS, PIXEL_SHARE, PIXEL_TOLERANCE, agrees, cells, check_agreement,  # noqa: E402
                               compare, mirrored)
from display import Picture, case, check, run_cases  # noqa: E402
from linux_session import LinuxSession, require_native_hack  # noqa: E402
from seeded_frame import SIZE, seeded_frame  # noqa: E402


def windows_frame():
    path = os.environ.get("LUMIFLARE_WINDOWS_SCENE_FRAME", "")
    check(os.path.isfile(path), f"no Windows frame at {path!r} (written by the test windows.scene)")
    return path


@case(timeout=180, screens=(SIZE,))
def linux_and_windows_frames_show_the_same_scene(session):
    windows_path = windows_frame()
    require_native_hack()
    linux_path = seeded_frame(session, "linux_frame.png", size=SIZE)
    linux = Picture.load(linux_path)
    subprocess.run(["cp", windows_path, os.path.join(session.artefacts, "windows_frame.png")], check=True)
    figures = compare(cells(windows_path), cells(linux_path))
    figures["pixels_differing"] = linux.differing_fraction(Picture.load(windows_path), PIXEL_TOLERANCE)
    session.note(f"Linux against Windows: {figures}")
    check_agreement(figures, BOUNDS, "the Windows frame", "the Linux frame")
    check(figures["pixels_differing"] <= PIXEL_SHARE,
          f"{figures['pixels_differing']:.4f} of the pixels differ by more than {PIXEL_TOLERANCE} levels")


@case(timeout=60, screens=(SIZE,))
def the_measure_tells_a_mirrored_scene_apart(session):
    # The measure's own check, on the Windows frame alone: it agrees with itself and not with its mirror image, whose
    # sparks stand elsewhere and whose water, nearly symmetric, is the same.
    windows_path = windows_frame()
    grid = cells(windows_path)
    itself = compare(grid, grid)
    mirror = compare(grid, cells(mirrored(windows_path, os.path.join(session.artefacts, "mirrored.png"))))
    session.note(f"itself: {itself}; mirrored: {mirror}")
    check(agrees(itself), f"the frame does not agree with itself: {itself}")
    check(not agrees(mirror), f"the measure takes the mirrored frame for the same scene: {mirror}")
    check(mirror["spark_correlation"] < BOUNDS.correlation, f"the mirrored sparks correlate: {mirror}")


if __name__ == "__main__":
    sys.exit(run_cases(LinuxSession))
