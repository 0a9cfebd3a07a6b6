#!/usr/bin/env python3
"""Draws the document window's own mouse cursors as 32x32 PNGs with their
hot spots (resources/data/CURSOR). Each shape is drawn in black with a white
rim, so that it shows on any background. Run it again after a change."""
import math
import os
import struct
import sys
import zlib

N = 32


def png(path, pixels):
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


class Shape:
    def __init__(self):
        self.ink = [[None] * N for _ in range(N)]

    def dot(self, x, y, colour=(0, 0, 0)):
        if 0 <= x < N and 0 <= y < N:
            self.ink[y][x] = colour

    def line(self, x0, y0, x1, y1, colour=(0, 0, 0)):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def rect(self, x0, y0, x1, y1, colour=(0, 0, 0), fill=True):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if fill or x in (x0, x1) or y in (y0, y1):
                    self.dot(x, y, colour)

    def circle(self, cx, cy, r, colour=(0, 0, 0), fill=False):
        for y in range(N):
            for x in range(N):
                d = math.hypot(x - cx, y - cy)
                if (d <= r if fill else abs(d - r) < 0.6):
                    self.dot(x, y, colour)

    def polygon(self, points, colour=(0, 0, 0)):
        for y in range(N):
            xs = []
            for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
                if (ya <= y < yb) or (yb <= y < ya):
                    xs.append(xa + (y - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for a, b in zip(xs[::2], xs[1::2]):
                for x in range(math.ceil(a), math.floor(b) + 1):
                    self.dot(x, y, colour)

    def pixels(self):
        out = [[(0, 0, 0, 0)] * N for _ in range(N)]
        for y in range(N):
            for x in range(N):
                if self.ink[y][x] is not None:
                    out[y][x] = self.ink[y][x] + (255,)
                elif any(0 <= x + dx < N and 0 <= y + dy < N and self.ink[y + dy][x + dx] is not None
                         for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                    out[y][x] = (255, 255, 255, 255)
        return out


def ibeam(s, slant=0, x=8):
    s.line(x - 3, 1, x + 3, 1)
    s.line(x - 3, 18, x + 3, 18)
    s.line(x + slant, 2, x - slant, 17)


def arrow(s, x=1, y=1):
    s.polygon([(x, y), (x, y + 16), (x + 4, y + 12), (x + 7, y + 18), (x + 9, y + 17), (x + 6, y + 11), (x + 11, y + 11)])


def badge(s, mode):
    if mode == "FBr":  # a brush
        s.rect(18, 18, 27, 22)
        s.rect(21, 23, 24, 30)
    elif mode == "Hlt":  # a marker stroke
        s.rect(16, 22, 30, 27, (230, 200, 0))
    elif mode == "FntClr":  # a coloured letter bar
        s.line(19, 30, 23, 17, (200, 0, 0))
        s.line(23, 17, 27, 30, (200, 0, 0))
        s.line(21, 25, 25, 25, (200, 0, 0))


def selline(s):
    s.polygon([(14, 1), (14, 17), (10, 13), (7, 19), (5, 18), (8, 12), (3, 12)])


def hand(s, closed):
    s.rect(8, 14, 22, 26)
    if closed:
        s.rect(8, 11, 22, 14)
    else:
        for fx in (8, 12, 16, 20):
            s.rect(fx, 5, fx + 2, 14)
        s.line(6, 12, 8, 17)
        s.line(5, 12, 7, 17)


def finger(s):
    s.rect(10, 1, 12, 14)
    s.rect(7, 12, 20, 26)


def whlscl(s, row, col):
    s.circle(15, 15, 6)
    s.dot(15, 15)
    if row != 1 or col != 1:
        dx, dy = col - 1, row - 1
        tx, ty = 15 + dx * 12, 15 + dy * 12
        s.line(15 + dx * 7, 15 + dy * 7, tx, ty)
        s.line(tx, ty, tx - dx * 3 - dy * 3, ty - dy * 3 + dx * 3)
        s.line(tx, ty, tx - dx * 3 + dy * 3, ty - dy * 3 - dx * 3)
    else:
        for dx, dy in ((0, -1), (0, 1), (-1, 0), (1, 0)):
            tx, ty = 15 + dx * 12, 15 + dy * 12
            s.line(15 + dx * 8, 15 + dy * 8, tx, ty)


def clicktype(s, kind):
    ibeam(s)
    lines = {"L": [(13, 22, 21)], "FL": [(16, 22, 25), (13, 25, 25)], "C": [(14, 22, 24), (16, 25, 22)],
             "R": [(17, 22, 25), (20, 25, 25)]}[kind]
    for x0, y, x1 in lines:
        s.line(x0, y, x1, y)
        s.line(x0, y + 1, x1, y + 1) if kind == "L" else None


def whitespace(s, hide):
    s.line(2, 12, 29, 12)
    s.line(2, 19, 29, 19)
    for x in (15,):
        if hide:
            s.line(x, 2, x, 10); s.line(x - 3, 7, x, 10); s.line(x + 3, 7, x, 10)
            s.line(x, 21, x, 29); s.line(x - 3, 24, x, 21); s.line(x + 3, 24, x, 21)
        else:
            s.line(x, 4, x, 10); s.line(x - 3, 7, x, 4); s.line(x + 3, 7, x, 4)
            s.line(x, 21, x, 27); s.line(x - 3, 24, x, 27); s.line(x + 3, 24, x, 27)


def make(name):
    s = Shape()
    hot = (1, 1)
    for mode in ("FBr", "Hlt", "FntClr"):
        if name.startswith(mode):
            badge(s, mode)
            name = name[len(mode):]
    if name == "NormCar":
        ibeam(s); hot = (8, 9)
    elif name == "ItCar":
        ibeam(s, 2); hot = (8, 9)
    elif name == "NormArr":
        arrow(s)
    elif name == "SelLine":
        selline(s); hot = (14, 1)
    elif name in ("DragText", "DupText", "DragRmv"):
        arrow(s)
        s.rect(8, 20, 18, 27, fill=False)
        if name == "DupText":
            s.line(22, 21, 22, 29); s.line(18, 25, 26, 25)
        if name == "DragRmv":
            s.line(20, 20, 27, 27); s.line(27, 20, 20, 27)
    elif name == "Hand":
        hand(s, False); hot = (15, 15)
    elif name == "Fist":
        hand(s, True); hot = (15, 15)
    elif name == "MagnGlass":
        s.circle(11, 11, 8); s.line(17, 17, 28, 28); s.line(18, 17, 29, 28)
        s.line(7, 11, 15, 11); s.line(11, 7, 11, 15); hot = (11, 11)
    elif name == "Finger":
        finger(s); hot = (11, 1)
    elif name.startswith("ClkType"):
        clicktype(s, name[len("ClkType"):]); hot = (8, 9)
    elif name == "FmtPick":
        s.line(2, 29, 14, 17); s.line(3, 29, 15, 17); s.rect(14, 10, 21, 17); hot = (2, 29)
    elif name.startswith("WhlScl"):
        whlscl(s, int(name[6]), int(name[7])); hot = (15, 15)
    elif name == "ShiftHor":
        s.line(2, 15, 29, 15); s.line(2, 15, 7, 10); s.line(2, 15, 7, 20)
        s.line(29, 15, 24, 10); s.line(29, 15, 24, 20); s.line(15, 4, 15, 26); hot = (15, 15)
    elif name == "SelBul":
        selline(s); s.circle(22, 22, 3, fill=True); hot = (14, 1)
    elif name == "Footnote":
        ibeam(s); s.line(17, 3, 19, 1); s.line(19, 1, 19, 9); s.line(17, 9, 21, 9); hot = (8, 9)
    elif name == "HideWhiteSpace":
        whitespace(s, True); hot = (15, 15)
    elif name == "ShowWhiteSpace":
        whitespace(s, False); hot = (15, 15)
    else:
        raise SystemExit("no drawing for " + name)
    return s, hot


NAMES = ["DragText", "NormCar", "ItCar", "SelLine", "DupText", "FBrNormCar", "FBrItCar", "FBrNormArr", "FBrSelLine",
         "Hand", "Fist", "MagnGlass", "Finger", "HltNormCar", "HltItCar", "HltNormArr", "HltSelLine", "FntClrNormCar",
         "FntClrItCar", "FntClrNormArr", "FntClrSelLine", "ClkTypeL", "ClkTypeFL", "ClkTypeC", "ClkTypeR", "FmtPick"] + \
        ["WhlScl%d%d" % (r, c) for r in range(3) for c in range(3)] + \
        ["WhlScl11Stat", "DragRmv", "ShiftHor", "SelBul", "Footnote", "HideWhiteSpace", "ShowWhiteSpace"]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "data", "CURSOR")
    os.makedirs(out, exist_ok=True)
    table = []
    for i, name in enumerate(NAMES):
        s, hot = make("WhlScl11" if name == "WhlScl11Stat" else name)
        png(os.path.join(out, name.upper() + ".png"), s.pixels())
        table.append("%d\t%s\t%d\t%d" % (8 + i, name.upper(), hot[0], hot[1]))
    with open(os.path.join(out, "HOTSPOTS.txt"), "w") as f:
        f.write("\n".join(table) + "\n")


if __name__ == "__main__":
    main()
