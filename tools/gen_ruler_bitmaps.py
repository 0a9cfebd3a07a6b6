#!/usr/bin/env python3
"""Draws the ruler's indent markers as 24-bit BMPs (resources/data/BITMAP):
RLR1 the first-line marker (pointing down), RLR2 the hanging and right marker
(pointing up), RLR3 the left indent box, each with a grey twin (...G) for
mixed values. Magenta is the transparent colour, read by the ruler from the
key pixel (row 7 of RLR1, row 0 of the others). Run it again after a change."""
import os
import struct
import sys

W = 9
KEY = (255, 0, 255)
NORMAL = {"ink": (0, 0, 0), "fill": (192, 192, 192), "light": (255, 255, 255)}
GREY = {"ink": (128, 128, 128), "fill": (224, 224, 224), "light": (240, 240, 240)}


def bmp(path, rows):
    height = len(rows)
    stride = (W * 3 + 3) & ~3
    pixels = b""
    for row in reversed(rows):  # bottom-up
        line = b"".join(bytes((b, g, r)) for (r, g, b) in row)
        pixels += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def up_marker(colours):
    """Rows 0..6: the tip at the top, the box at the bottom; (0, 0) is the key."""
    rows = [[KEY] * W for _ in range(7)]
    ink, fill, light = colours["ink"], colours["fill"], colours["light"]
    for y in range(7):
        if y < 4:
            left, right = 4 - y, 4 + y
        else:
            left, right = 0, W - 1
        for x in range(left, right + 1):
            edge = x in (left, right) or y == 6
            rows[y][x] = ink if edge else fill
        if y >= 4 and left + 1 < right and y < 6:
            rows[y][left + 1] = light
    return rows


def down_marker(colours):
    """Rows 0..7: the box at the top, the tip at row 7; (0, 7) is the key."""
    rows = [[KEY] * W for _ in range(8)]
    ink, fill, light = colours["ink"], colours["fill"], colours["light"]
    for y in range(8):
        if y < 3:
            left, right = 0, W - 1
        else:
            left, right = y - 3, W - 1 - (y - 3)
        if left > right:
            continue
        for x in range(left, right + 1):
            edge = x in (left, right) or y == 0
            rows[y][x] = ink if edge else fill
        if y >= 1 and y < 3:
            rows[y][1] = light
    return rows


def box(colours):
    """Row 0 transparent (the key), rows 1..6 a framed box."""
    rows = [[KEY] * W]
    ink, fill, light = colours["ink"], colours["fill"], colours["light"]
    for y in range(1, 7):
        row = []
        for x in range(W):
            edge = x in (0, W - 1) or y in (1, 6)
            row.append(ink if edge else (light if (x == 1 or y == 2) else fill))
        rows.append(row)
    return rows


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "data", "BITMAP")
    os.makedirs(root, exist_ok=True)
    for suffix, colours in (("", NORMAL), ("G", GREY)):
        bmp(os.path.join(root, "RLR1%s.bmp" % suffix), down_marker(colours))
        bmp(os.path.join(root, "RLR2%s.bmp" % suffix), up_marker(colours))
        bmp(os.path.join(root, "RLR3%s.bmp" % suffix), box(colours))
    return 0


if __name__ == "__main__":
    sys.exit(main())
