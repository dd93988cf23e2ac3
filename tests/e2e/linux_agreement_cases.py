#!/usr/bin/env python3
"""The two builds agree: the Linux hack's frame and the Windows build's frame (Wine's real Direct3D 8 device) of the
same seeded moment show the same scene. The Windows frame is the one the Windows scene test writes
(tests/windows/scene/scene_display_test.cpp: seed 20261218, 240 frames of 1/60 s, 512 x 384, scene_frame.png); the
Linux frame is `lumiflare --root --seed 20261218 --frames 240 --screenshot` on a 512 x 384 Xvfb.

The measure. Both frames are averaged over cells of 16 x 16 pixels (a 32 x 24 grid; the average is the blur that
makes the sprites' rasterisation, which differs between the two drivers, not matter). With the horizon two thirds
down the picture (grid row 16):
  - the water (grid rows 17 to 23): the band's mean colour agrees within BOUNDS.band levels in each channel, and at
    least BOUNDS.cell_share of its cells agree within BOUNDS.cell_tolerance: the same lit floor, the same waves and
    reflections;
  - the sparks (grid rows 0 to 14): the cells' brightness (r + g + b) correlates, Pearson's r >= BOUNDS.correlation,
    and the sky's total brightness agrees within a factor BOUNDS.ratio: the bursts stand in the same places, about
    as bright. A different seed or a mirrored frame gives r near 0 (tested below on the Windows frame itself);
  - and pixel by pixel: at most PIXEL_SHARE of the pixels differ by more than PIXEL_TOLERANCE levels in a channel
    (both builds draw with Direct3D's pixel centres and llvmpipe rasterises both).

Runs in the Windows configuration (cmake/windows/linux_agreement.cmake), which passes the native build's hack and the
Windows frame in LUMIFLARE_LINUX_HACK and LUMIFLARE_WINDOWS_SCENE_FRAME."""
import collections
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from display import Picture, Skip, case, check, run_cases  # noqa: E402
from linux_session import LinuxSession, hack_path  # noqa: E402

SEED, FRAMES, SIZE = "20261218", "240", (512, 384)
CELL = 16
GRID = (SIZE[0] // CELL, SIZE[1] // CELL)  # 32 x 24
SKY_ROWS = range(0, 15)
WATER_ROWS = range(17, 24)
# Measured here (llvmpipe under both): band 0.1 levels apart, every cell within the tolerance, r = 0.997, ratio 1.00;
# the mirrored frame: r = 0.17 and half the water cells. The bounds leave room for another GL driver.
Bounds = collections.namedtuple("Bounds", "band cell_tolerance cell_share correlation ratio")
BOUNDS = Bounds(band=8, cell_tolerance=20, cell_share=0.95, correlation=0.85, ratio=1.3)
# Pixel by pixel, measured here: 0.007% of the pixels beyond 24 levels; 1.8% with the picture half a pixel off.
PIXEL_TOLERANCE = 24
PIXEL_SHARE = 0.005


def cells(path):
    """The picture averaged over CELL x CELL cells: a GRID picture (ImageMagick's -scale averages whole cells)."""
    output = subprocess.run(["convert", path, "-scale", f"{GRID[0]}x{GRID[1]}!", "ppm:-"], capture_output=True,
                            check=True, timeout=30).stdout
    header_end = output.index(b"255\n") + 4
    return Picture(GRID[0], GRID[1], output[header_end:], path)


def mirrored(path, out):
    subprocess.run(["convert", path, "-flop", out], check=True, timeout=30)
    return out


def brightness(grid, rows):
    return [sum(grid.pixel(x, y)) for y in rows for x in range(grid.width)]


def correlation(a, b):
    count = len(a)
    mean_a, mean_b = sum(a) / count, sum(b) / count
    covariance = sum((x - mean_a) * (y - mean_b) for x, y in zip(a, b))
    spread_a = sum((x - mean_a) ** 2 for x in a) ** 0.5
    spread_b = sum((y - mean_b) ** 2 for y in b) ** 0.5
    return covariance / (spread_a * spread_b) if spread_a > 0 and spread_b > 0 else 0.0


def band_mean(grid, rows):
    pixels = [grid.pixel(x, y) for y in rows for x in range(grid.width)]
    return tuple(sum(p[k] for p in pixels) / len(pixels) for k in range(3))


def compare(windows, linux, cell_tolerance=BOUNDS.cell_tolerance):
    """The measure's figures for two GRID pictures: a dict."""
    water_w, water_l = band_mean(windows, WATER_ROWS), band_mean(linux, WATER_ROWS)
    agreeing = [max(abs(a - b) for a, b in zip(windows.pixel(x, y), linux.pixel(x, y))) <= cell_tolerance
                for y in WATER_ROWS for x in range(GRID[0])]
    sky_w, sky_l = brightness(windows, SKY_ROWS), brightness(linux, SKY_ROWS)
    return {
        "water_windows": tuple(round(v, 1) for v in water_w),
        "water_linux": tuple(round(v, 1) for v in water_l),
        "water_band_difference": max(abs(a - b) for a, b in zip(water_w, water_l)),
        "water_cells_agreeing": sum(agreeing) / len(agreeing),
        "spark_correlation": correlation(sky_w, sky_l),
        "spark_ratio": max(sum(sky_l), 1) / max(sum(sky_w), 1),
    }


def failed_bounds(figures, bounds=BOUNDS, first="the first frame", second="the second frame"):
    """What of compare()'s figures (made with bounds.cell_tolerance) lies outside the bounds, one text each."""
    tests = (
        (figures["water_band_difference"] <= bounds.band,
         f"the water band differs: {first} {figures['water_windows']}, {second} {figures['water_linux']}"),
        (figures["water_cells_agreeing"] >= bounds.cell_share,
         f"only {figures['water_cells_agreeing']:.2f} of the water cells agree within {bounds.cell_tolerance} levels"),
        (figures["spark_correlation"] >= bounds.correlation,
         f"the sparks stand elsewhere: correlation {figures['spark_correlation']:.2f} of the sky cells' brightness"),
        (1 / bounds.ratio <= figures["spark_ratio"] <= bounds.ratio,
         f"the sky of {second} is {figures['spark_ratio']:.2f} times as bright as that of {first}"),
    )
    return [text for passed, text in tests if not passed]


def agrees(figures, bounds=BOUNDS):
    return not failed_bounds(figures, bounds)


def check_agreement(figures, bounds=BOUNDS, first="the first frame", second="the second frame"):
    for text in failed_bounds(figures, bounds, first, second):
        check(False, text)


def windows_frame():
    path = os.environ.get("LUMIFLARE_WINDOWS_SCENE_FRAME", "")
    check(os.path.isfile(path), f"no Windows frame at {path!r} (written by the test windows.scene)")
    return path


@case(timeout=180, screens=(SIZE,))
def linux_and_windows_frames_show_the_same_scene(session):
    windows_path = windows_frame()
    if not os.access(hack_path(), os.X_OK):
        raise Skip(f"no native lumiflare at {hack_path()}: build the native configuration first")
    linux_path = os.path.join(session.artefacts, "linux_frame.png")
    hack = session.start_hack("--root", "--seed", SEED, "--frames", FRAMES, "--screenshot", linux_path)
    code = session.wait_exit(hack, 120)
    check(code == 0, f"lumiflare --frames {FRAMES} --screenshot: exit code {code}, expected 0")
    linux = Picture.load(linux_path)
    check((linux.width, linux.height) == SIZE, f"the Linux frame is {linux.width} x {linux.height}, not {SIZE}")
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
