#!/usr/bin/env python3
"""Makes the saver's artwork: the configuration dialog's picture (resources/display.bmp, 414 x 214, 8 bits per
pixel with a palette) and the icon (resources/lumiflare.ico: a small firework in 16, 24, 32, 48 and 256 pixels).

Reproducible, with the standard library only. The picture is a rendered frame of the display (by default
tools/display_frame.png, a full-screen screenshot of the saver under Wine at 1024 x 768), cropped to the picture's
aspect ratio around its middle, box-filtered to 414 x 214 and reduced to 256 colours by a deterministic median cut.
With --draw it is instead drawn here from a fixed seed (fireworks over a night sea), for a tree without a frame.

The web page's icons (icon-192.png and icon-512.png, the sizes browsers ask an installable page for) are the same
firework drawn at those sizes; the web build writes them with --web-icons. The Linux package's application icon
(hicolor's 256 x 256, for the window's desktop entry and the compositors that show a window's icon by its app id)
is the same again, written with --icon 256 FILE.

Usage: tools/make_artwork.py [--from FRAME.png|FRAME.ppm | --draw] [--out-dir resources]
       tools/make_artwork.py --web-icons DIR
       tools/make_artwork.py --icon SIZE FILE
"""
import argparse
import math
import os
import random
import struct
import zlib

PICTURE_WIDTH = 414
PICTURE_HEIGHT = 214
ICON_SIZES = (16, 24, 32, 48, 256)
WEB_ICON_SIZES = (192, 512)

# Colour schemes of the bursts: (core, rim) in linear 0..1 RGB.
BURST_COLOURS = [
    ((1.0, 0.85, 0.4), (1.0, 0.35, 0.05)),
    ((0.6, 0.9, 1.0), (0.1, 0.4, 1.0)),
    ((1.0, 0.6, 0.9), (0.8, 0.1, 0.6)),
    ((0.7, 1.0, 0.6), (0.1, 0.8, 0.2)),
    ((1.0, 1.0, 1.0), (0.9, 0.8, 0.3)),
]


class Canvas:
    """A floating-point RGB image with additive drawing."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[0.0, 0.0, 0.0] for _ in range(width * height)]

    def add(self, x, y, colour, weight):
        if 0 <= x < self.width and 0 <= y < self.height and weight > 0.0:
            pixel = self.pixels[y * self.width + x]
            for channel in range(3):
                pixel[channel] += colour[channel] * weight

    def glow(self, cx, cy, radius, colour, strength):
        """Adds a soft round spot (Gaussian fall-off, radius in pixels)."""
        reach = int(radius * 2.5) + 1
        for y in range(int(cy) - reach, int(cy) + reach + 1):
            for x in range(int(cx) - reach, int(cx) + reach + 1):
                d2 = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2
                self.add(x, y, colour, strength * math.exp(-d2 / (radius * radius)))

    def clamped_bytes(self, x, y):
        pixel = self.pixels[y * self.width + x]
        # A soft shoulder instead of a hard clip keeps bright cores white and their halo coloured.
        return tuple(int(255.0 * (1.0 - math.exp(-2.2 * max(c, 0.0))) + 0.5) for c in pixel)


def draw_burst(canvas, rng, cx, cy, radius, colours, star_count, star_size):
    core, rim = colours
    canvas.glow(cx, cy, radius * 0.35, rim, 0.25)
    for _ in range(star_count):
        angle = rng.uniform(0.0, 2.0 * math.pi)
        # Stars of a spherical shell seen from afar: denser towards the rim.
        reach = radius * math.sqrt(1.0 - rng.random() ** 2)
        fall = reach * reach / (radius * 4.0)  # the stars droop with gravity
        sx = cx + math.cos(angle) * reach
        sy = cy + math.sin(angle) * reach * 0.9 + fall
        mix = reach / radius
        colour = tuple(core[i] * (1.0 - mix) + rim[i] * mix for i in range(3))
        canvas.glow(sx, sy, star_size, colour, 0.9)
        # A short trail back towards the centre.
        for step in range(1, 4):
            t = step * 0.06
            canvas.glow(sx - (sx - cx) * t, sy - (sy - cy) * t, star_size * 0.7, colour, 0.35 / step)


def draw_display(width, height, seed=1905):
    """Fireworks over a night sea: sky gradient, bursts, a rising rocket, the water with rippled reflections."""
    rng = random.Random(seed)
    canvas = Canvas(width, height)
    horizon = int(height * 0.62)
    for y in range(horizon):
        t = y / horizon
        sky = (0.01 + 0.03 * t, 0.015 + 0.04 * t, 0.06 + 0.10 * t)
        for x in range(width):
            canvas.add(x, y, sky, 1.0)
    bursts = [
        (width * 0.22, height * 0.26, height * 0.20, 0),
        (width * 0.52, height * 0.18, height * 0.24, 1),
        (width * 0.80, height * 0.30, height * 0.17, 2),
        (width * 0.37, height * 0.42, height * 0.11, 3),
        (width * 0.67, height * 0.47, height * 0.09, 4),
    ]
    for cx, cy, radius, scheme in bursts:
        draw_burst(canvas, rng, cx, cy, radius, BURST_COLOURS[scheme], int(radius * 3.2), 1.1)
    # One rocket still rising, with its spark trail.
    for step in range(18):
        canvas.glow(width * 0.9, horizon - 6 - step * 2.2, 0.9, (1.0, 0.7, 0.3), 0.5 * (1.0 - step / 18.0))
    # The water: a darker mirror of the sky with horizontal ripples and a reflection of every burst.
    sky_rows = [[list(canvas.pixels[y * width + x]) for x in range(width)] for y in range(horizon)]
    for y in range(horizon, height):
        depth = y - horizon
        mirrored = horizon - 1 - int(depth * 1.6)
        for x in range(width):
            ripple = int(2.5 * math.sin(0.35 * y + 0.05 * x) + 1.5 * math.sin(0.9 * y + 0.02 * x))
            source_x = min(max(x + ripple, 0), width - 1)
            weight = 0.42 * (1.0 - 0.5 * depth / (height - horizon))
            reflected = sky_rows[mirrored][source_x] if mirrored >= 0 else [0.0, 0.0, 0.0]
            base = (0.01, 0.03 + 0.02 * depth / (height - horizon), 0.07)
            colour = tuple(reflected[i] * weight + base[i] for i in range(3))
            canvas.add(x, y, colour, 1.0)
    # The glitter line where the light of the low bursts meets the water.
    for x in range(width):
        canvas.add(x, horizon, (0.05, 0.07, 0.12), 1.0)
    return [[canvas.clamped_bytes(x, y) for x in range(width)] for y in range(height)]


def read_ppm(path):
    with open(path, "rb") as stream:
        data = stream.read()
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise SystemExit(f"{path}: not a binary 8-bit PPM")
    width, height = int(fields[1]), int(fields[2])
    raster = data[position + 1:position + 1 + width * height * 3]
    return [[tuple(raster[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]


def read_png(path):
    """RGB rows of an 8-bit, non-interlaced RGB or RGBA PNG (what ImageMagick's screenshots are)."""
    with open(path, "rb") as stream:
        data = stream.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    position, idat, header = 8, b"", None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        raise SystemExit(f"{path}: only 8-bit RGB or RGBA, non-interlaced PNGs are read")
    channels = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    rows = []
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                estimate = left + up - corner
                distances = (abs(estimate - left), abs(estimate - up), abs(estimate - corner))
                predictor = (left, up, corner)[distances.index(min(distances))]
                line[i] = (line[i] + predictor) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return rows


def reduce_frame(rows, width, height):
    """Crops a frame to width:height around its middle and box-filters it down to width x height."""
    source_height, source_width = len(rows), len(rows[0])
    crop_width = min(source_width, source_height * width // height)
    crop_height = crop_width * height // width
    left = (source_width - crop_width) // 2
    top = (source_height - crop_height) // 2
    result = []
    for y in range(height):
        y0, y1 = top + y * crop_height // height, top + max((y + 1) * crop_height // height, y * crop_height // height + 1)
        row = []
        for x in range(width):
            x0 = left + x * crop_width // width
            x1 = left + max((x + 1) * crop_width // width, x * crop_width // width + 1)
            total = [0, 0, 0]
            for sy in range(y0, y1):
                for sx in range(x0, x1):
                    for c in range(3):
                        total[c] += rows[sy][sx][c]
            count = (y1 - y0) * (x1 - x0)
            row.append(tuple((t + count // 2) // count for t in total))
        result.append(row)
    return result


def median_cut(rows, colour_count=256):
    """Deterministic median-cut palette; returns (palette, index rows)."""
    histogram = {}
    for row in rows:
        for colour in row:
            histogram[colour] = histogram.get(colour, 0) + 1
    boxes = [sorted(histogram.items())]
    while len(boxes) < colour_count:
        # Split the box with the widest channel range (ties: the most pixels, then the first).
        best, best_key = None, None
        for index, box in enumerate(boxes):
            if len(box) < 2:
                continue
            ranges = [max(c[0][k] for c in box) - min(c[0][k] for c in box) for k in range(3)]
            key = (max(ranges), sum(n for _, n in box), -index)
            if best_key is None or key > best_key:
                best, best_key = index, key
        if best is None:
            break
        box = boxes.pop(best)
        ranges = [max(c[0][k] for c in box) - min(c[0][k] for c in box) for k in range(3)]
        channel = ranges.index(max(ranges))
        box.sort(key=lambda entry: (entry[0][channel], entry[0]))
        total = sum(n for _, n in box)
        running, cut = 0, 1
        for cut, (_, n) in enumerate(box, start=1):
            running += n
            if running * 2 >= total:
                break
        cut = min(max(cut, 1), len(box) - 1)
        boxes[best:best] = [box[:cut], box[cut:]]
    palette = []
    lookup = {}
    for index, box in enumerate(boxes):
        total = sum(n for _, n in box)
        palette.append(tuple((sum(c[k] * n for c, n in box) + total // 2) // total for k in range(3)))
        for colour, _ in box:
            lookup[colour] = index
    while len(palette) < colour_count:
        palette.append((0, 0, 0))
    return palette, [[lookup[colour] for colour in row] for row in rows]


def write_bmp8(path, palette, indices):
    height, width = len(indices), len(indices[0])
    stride = (width + 3) & ~3
    pixels = bytearray()
    for row in reversed(indices):  # bottom-up rows
        pixels += bytes(row) + bytes(stride - width)
    colour_table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    header_size = 14 + 40 + len(colour_table)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    with open(path, "wb") as stream:
        stream.write(struct.pack("<2sIHHI", b"BM", header_size + len(pixels), 0, 0, header_size))
        stream.write(info + colour_table + pixels)


def draw_icon(size):
    """RGBA rows of a small firework: a burst of eight rays with a bright core and coloured tips."""
    rows = []
    centre = (size - 1) / 2.0
    for y in range(size):
        row = []
        for x in range(size):
            dx, dy = x - centre, y - centre
            distance = math.hypot(dx, dy) / (size / 2.0)
            angle = math.atan2(dy, dx)
            ray = max(0.0, math.cos(angle * 8.0)) ** (6 if size >= 32 else 3)
            core = math.exp(-(distance / 0.22) ** 2)
            rays = ray * math.exp(-((distance - 0.55) / 0.33) ** 2)
            tips = 0.0
            for k in range(8):
                tip_angle = k * math.pi / 4.0
                tx, ty = math.cos(tip_angle) * 0.78, math.sin(tip_angle) * 0.78
                tips += math.exp(-(((dx / (size / 2.0)) - tx) ** 2 + ((dy / (size / 2.0)) - ty) ** 2) / 0.012)
            tips = min(tips, 1.0)
            alpha = min(1.0, core * 1.2 + rays + tips)
            red = min(1.0, core + rays * 1.0 + tips * 1.0)
            green = min(1.0, core * 0.9 + rays * 0.55 + tips * 0.25)
            blue = min(1.0, core * 0.45 + rays * 0.15 + tips * 0.7)
            row.append(tuple(int(v * 255 + 0.5) for v in (red, green, blue, alpha)))
        rows.append(row)
    return rows


def icon_bitmap_entry(rows):
    """A 32-bit DIB icon image with its AND mask (as stored inside an .ico)."""
    size = len(rows)
    xor = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def icon_png_entry(rows, up_filter=False):
    """A PNG of RGBA rows. up_filter: each row stored as its difference from the row above (PNG's filter 2), which
    packs the firework's smooth glow into about a third of the bytes; the .ico's entry keeps filter 0 (unchanged)."""
    size = len(rows)
    lines = [bytes(channel for pixel in row for channel in pixel) for row in rows]
    if up_filter:
        previous = [bytes(len(lines[0]))] + lines[:-1]
        raw = b"".join(b"\x02" + bytes((a - b) & 0xFF for a, b in zip(line, above))
                       for line, above in zip(lines, previous))
    else:
        raw = b"".join(b"\x00" + line for line in lines)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_icon(path):
    images = []
    for size in ICON_SIZES:
        rows = draw_icon(size)
        images.append((size, icon_png_entry(rows) if size >= 256 else icon_bitmap_entry(rows)))
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for size, data in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as stream:
        stream.write(directory + b"".join(data for _, data in images))


def write_icon_png(size, path):
    with open(path, "wb") as stream:
        stream.write(icon_png_entry(draw_icon(size), up_filter=True))


def write_web_icons(folder):
    os.makedirs(folder, exist_ok=True)
    for size in WEB_ICON_SIZES:
        write_icon_png(size, os.path.join(folder, f"icon-{size}.png"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--from", dest="frame", default=os.path.join(os.path.dirname(__file__), "display_frame.png"),
                        help="the rendered frame (PNG or binary PPM) to reduce")
    parser.add_argument("--draw", action="store_true", help="draw the picture instead of reducing a frame")
    parser.add_argument("--out-dir", default=os.path.join(os.path.dirname(__file__), "..", "resources"))
    parser.add_argument("--web-icons", metavar="DIR", help="write only the web page's icons, into DIR")
    parser.add_argument("--icon", nargs=2, metavar=("SIZE", "FILE"), help="write only the icon at SIZE pixels, as PNG")
    arguments = parser.parse_args()
    if arguments.icon:
        size = int(arguments.icon[0])
        if not 16 <= size <= 1024:
            parser.error(f"--icon: a size of 16 to 1024 pixels, not {size}")
        write_icon_png(size, arguments.icon[1])
        return
    if arguments.web_icons:
        write_web_icons(arguments.web_icons)
        return
    if not arguments.draw:
        reader = read_png if arguments.frame.endswith(".png") else read_ppm
        rows = reduce_frame(reader(arguments.frame), PICTURE_WIDTH, PICTURE_HEIGHT)
    else:
        rows = draw_display(PICTURE_WIDTH, PICTURE_HEIGHT)
    palette, indices = median_cut(rows)
    os.makedirs(arguments.out_dir, exist_ok=True)
    write_bmp8(os.path.join(arguments.out_dir, "display.bmp"), palette, indices)
    write_icon(os.path.join(arguments.out_dir, "lumiflare.ico"))


if __name__ == "__main__":
    main()
