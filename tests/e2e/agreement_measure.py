"""The agreement measure: whether two frames of the same seeded moment show the same scene, however differently two
pipelines rasterise it (the Windows build against the hack, the page against the hack, a frame against its stored
signature).

Both frames are averaged over cells of CELL x CELL pixels (at 512 x 384 a 32 x 24 grid; the average is the blur that
makes the sprites' rasterisation, which differs between drivers, not matter). With the horizon two thirds down the
picture (grid row 16):
  - the water (grid rows 17 to 23): the band's mean colour agrees within bounds.band levels in each channel, and at
    least bounds.cell_share of its cells agree within bounds.cell_tolerance: the same lit floor, the same waves and
    reflections;
  - the sparks (grid rows 0 to 14): the cells' brightness (r + g + b) correlates, Pearson's r >= bounds.correlation,
    and the sky's total brightness agrees within a factor bounds.ratio: the bursts stand in the same places, about
    as bright. A different seed or a mirrored frame gives r near 0;
  - and, for the callers that ask, pixel by pixel: at most PIXEL_SHARE of the pixels differ by more than
    PIXEL_TOLERANCE levels in a channel (both builds draw with Direct3D's pixel centres and llvmpipe rasterises both).

A module of its own, imported by the suites that compare frames; it registers no case.
"""
import collections
import subprocess

from display import Picture, check
from seeded_frame import SIZE

CELL = 16
GRID = (SIZE[0] // CELL, SIZE[1] // CELL)  # 32 x 24
SKY_ROWS = range(0, 15)
WATER_ROWS = range(17, 24)
# Between the two builds, measured here (llvmpipe under both): band 0.1 levels apart, every cell within the tolerance,
# r = 0.997, ratio 1.00; the mirrored frame: r = 0.17 and half the water cells. The bounds leave room for another GL
# driver.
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
    """The picture at `path` mirrored left to right, written to `out`; returns `out`."""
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


def compare(first, second, cell_tolerance=BOUNDS.cell_tolerance):
    """The measure's figures for two GRID pictures: a dict."""
    water_first, water_second = band_mean(first, WATER_ROWS), band_mean(second, WATER_ROWS)
    agreeing = [max(abs(a - b) for a, b in zip(first.pixel(x, y), second.pixel(x, y))) <= cell_tolerance
                for y in WATER_ROWS for x in range(GRID[0])]
    sky_first, sky_second = brightness(first, SKY_ROWS), brightness(second, SKY_ROWS)
    return {
        "water_first": tuple(round(v, 1) for v in water_first),
        "water_second": tuple(round(v, 1) for v in water_second),
        "water_band_difference": max(abs(a - b) for a, b in zip(water_first, water_second)),
        "water_cells_agreeing": sum(agreeing) / len(agreeing),
        "spark_correlation": correlation(sky_first, sky_second),
        "spark_ratio": max(sum(sky_second), 1) / max(sum(sky_first), 1),
    }


def failed_bounds(figures, bounds=BOUNDS, first="the first frame", second="the second frame"):
    """What of compare()'s figures (made with bounds.cell_tolerance) lies outside the bounds, one text each."""
    tests = (
        (figures["water_band_difference"] <= bounds.band,
         f"the water band differs: {first} {figures['water_first']}, {second} {figures['water_second']}"),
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
