#!/usr/bin/python3
"""Composes the toolbar picture strip (one 16 x 16 picture per id of
TOOLBARIMAGECOMMANDS, side by side, RGBA), the More-buttons glyph and the
clip library's Preview glyph.

Needs python3-pil, fonts-dejavu-core, tango-icon-theme and oxygen-icon-theme
(and the package of any other theme of THEMES that the table names); the
results are committed, so a build needs none of them. Give --review DIR to
also write the strip at 4x and the 32-pixel strip as the program makes it
(the 16-pixel strip stretched to twice its size), to look the pictures over. Run from the repository's top folder:
    /usr/bin/python3 tools/make_toolbar_strip.py
"""
import os
import sys
import zlib

from PIL import Image, ImageDraw, ImageFont

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
IDS = os.path.join(TOP, "resources/data/TOOLBARIMAGECOMMANDS/TOOLBARIMAGECOMMANDS.ids")
TABLE = os.path.join(TOP, "tools/toolbar-art/pictures.txt")
SOURCES_OUT = os.path.join(TOP, "tools/toolbar-art/strip-sources.txt")
STRIP_OUT = os.path.join(TOP, "resources/data/BITMAP/NORMALTOOLBARIMAGES.png")
MORE_OUT = os.path.join(TOP, "resources/data/BITMAP/MORECMDS.png")
PREVIEW_OUT = os.path.join(TOP, "resources/data/BITMAP/PREVSMALL.png")
TANGO = "/usr/share/icons/Tango/16x16"

# The themes pictures may come from, with the licence each ships under (from
# /usr/share/doc/PACKAGE/copyright). All but Tango are recolored to Tango's
# palette so that the strip keeps one look.
THEMES = {
    "tango": ("/usr/share/icons/Tango", "public domain (tango-icon-theme)"),
    "gnome": ("/usr/share/icons/gnome", "GPL-2+ (gnome-icon-theme)"),
    "mate": ("/usr/share/icons/mate", "LGPL-3+ or CC-BY-SA (mate-icon-theme)"),
    "oxygen": ("/usr/share/icons/oxygen/base", "LGPL-3+ (oxygen-icon-theme)"),
}
DRAWN = "drawn by this script"

INK = (40, 40, 40, 255)
BLUE = (52, 101, 164, 255)
RED = (204, 0, 0, 255)
PAPER = (255, 255, 255, 255)
EDGE = (136, 138, 133, 255)


def lines(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                yield line


def page(d, box=(3, 1, 12, 14)):
    d.rectangle(box, fill=PAPER, outline=EDGE)


def text_lines(d, x0, x1, ys, color=INK):
    for y in ys:
        d.line((x0, y, x1, y), fill=color)


# A 3 x 5 pixel face for the few letters and digits small pictures need.
TINY = {
    "A": ["010", "101", "111", "101", "101"],
    "Z": ["111", "001", "010", "100", "111"],
    "1": ["010", "110", "010", "010", "111"],
    "2": ["110", "001", "010", "100", "111"],
    "3": ["110", "001", "010", "001", "110"],
}


def tiny(d, x, y, text, color=INK):
    for ch in text:
        for row, bits in enumerate(TINY[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    d.point((x + col, y + row), fill=color)
        x += 4


FOLDER = (237, 212, 0, 255)
FOLDER_DARK = (196, 160, 0, 255)
SKY = (114, 159, 207, 255)
GREEN = (78, 154, 6, 255)
YELLOW = (252, 233, 79, 255)


def folder(d, opened):
    d.polygon([(1, 3), (5, 3), (6, 4), (13, 4), (13, 13), (1, 13)], fill=FOLDER_DARK, outline=INK)
    if opened:
        d.polygon([(3, 7), (15, 7), (13, 13), (1, 13)], fill=FOLDER, outline=INK)
    else:
        d.rectangle((1, 6, 13, 13), fill=FOLDER, outline=INK)


def landscape(d, box):
    x0, y0, x1, y1 = box
    d.rectangle(box, fill=SKY, outline=INK)
    d.polygon([(x0 + 1, y1 - 1), (x0 + (x1 - x0) // 3, y0 + (y1 - y0) // 2),
               (x0 + (x1 - x0) * 2 // 3, y1 - 2), (x1 - 2, y0 + (y1 - y0) // 2 + 1), (x1 - 1, y1 - 1)], fill=GREEN)
    if x1 - x0 > 8:
        d.ellipse((x1 - 5, y0 + 2, x1 - 3, y0 + 4), fill=YELLOW)


def arrow_down(d, x, y0, y1, color):
    d.line((x, y0, x, y1 - 2), fill=color, width=2)
    d.polygon([(x - 3, y1 - 3), (x + 3, y1 - 3), (x, y1)], fill=color)


def picture_glyph(name, d):
    """The pictures of the browse objects, the side panels, the word-count
    window, the clip library's folders and the list gallery."""
    if name == "picture":
        landscape(d, (1, 2, 14, 13))
    elif name == "bookmark":
        page(d)
        d.polygon([(7, 1), (11, 1), (11, 10), (9, 8), (7, 10)], fill=RED, outline=INK)
    elif name == "section":
        # Two pages' ends with the break between them.
        d.rectangle((3, -1, 12, 5), fill=PAPER, outline=EDGE)
        d.rectangle((3, 10, 12, 16), fill=PAPER, outline=EDGE)
        text_lines(d, 5, 10, (1, 3, 12, 14))
        for x in range(1, 15, 3):
            d.line((x, 7, x + 1, 7), fill=BLUE)
            d.line((x, 8, x + 1, 8), fill=BLUE)
    elif name == "headings":
        for y, indent, color in ((2, 0, BLUE), (6, 3, BLUE), (10, 3, BLUE)):
            d.rectangle((1 + indent, y, 3 + indent, y + 2), fill=color)
            d.line((5 + indent, y + 1, 14, y + 1), fill=INK)
        d.line((6, 13, 14, 13), fill=EDGE)
    elif name == "cliplib":
        d.rectangle((5, 1, 14, 9), fill=PAPER, outline=EDGE)
        landscape(d, (1, 5, 10, 14))
    elif name == "palette":
        d.ellipse((0, 2, 15, 14), fill=(233, 185, 110, 255), outline=INK)
        d.ellipse((9, 8, 12, 11), fill=(0, 0, 0, 0), outline=INK)
        for (x, y), c in zip(((3, 5), (7, 4), (11, 5), (4, 9)), (RED, BLUE, GREEN, YELLOW)):
            d.rectangle((x, y, x + 1, y + 1), fill=c)
    elif name == "freqsort":
        for i, width in enumerate((13, 10, 7, 4)):
            d.rectangle((1, 1 + i * 4, 1 + width, 3 + i * 4), fill=BLUE, outline=INK)
    elif name == "unwantedtop":
        d.rectangle((1, 2, 8, 4), fill=RED)
        text_lines(d, 1, 8, (8, 11, 14))
        d.polygon([(12, 1), (15, 5), (9, 5)], fill=GREEN)
        d.line((12, 5, 12, 14), fill=GREEN, width=2)
    elif name == "inflected":
        d.line((3, 2, 2, 3), fill=BLUE)
        d.line((2, 3, 2, 6), fill=BLUE)
        d.line((1, 7, 2, 8), fill=BLUE)
        d.line((2, 8, 2, 12), fill=BLUE)
        d.line((2, 12, 3, 13), fill=BLUE)
        for y in (3, 7, 11):
            d.line((5, y, 9, y), fill=INK)
            d.line((10, y, 10 + (y // 4) + 1, y), fill=RED)
    elif name == "numerals":
        tiny(d, 2, 5, "123", BLUE)
        d.line((1, 12, 14, 12), fill=INK)
    elif name == "phrases":
        for x in (1, 4):
            d.rectangle((x, 2, x + 1, 4), fill=BLUE)
            d.point((x + 1, 5), fill=BLUE)
        d.line((2, 8, 6, 8), fill=INK)
        d.line((8, 8, 13, 8), fill=INK)
        # The bracket joins the words into one entry.
        d.line((2, 11, 13, 11), fill=RED)
        d.line((2, 10, 2, 11), fill=RED)
        d.line((13, 10, 13, 11), fill=RED)
        for x in (10, 13):
            d.rectangle((x, 12, x + 1, 14), fill=BLUE)
            d.point((x, 15), fill=BLUE)
    elif name in ("sortaz", "sortza"):
        top, bottom = ("A", "Z") if name == "sortaz" else ("Z", "A")
        tiny(d, 2, 1, top, BLUE)
        tiny(d, 2, 10, bottom, BLUE)
        arrow_down(d, 11, 1, 15, INK)
    elif name in ("browseprev", "browsenext"):
        for y in (2, 8):
            if name == "browseprev":
                d.polygon([(8, y), (13, y + 5), (3, y + 5)], fill=BLUE, outline=INK)
            else:
                d.polygon([(3, y), (13, y), (8, y + 5)], fill=BLUE, outline=INK)
    elif name in ("expandall", "collapseall"):
        for y in (1, 9):
            d.rectangle((1, y, 7, y + 6), fill=PAPER, outline=EDGE)
            d.line((2, y + 3, 6, y + 3), fill=INK)
            if name == "expandall":
                d.line((4, y + 1, 4, y + 5), fill=INK)
            d.line((9, y + 3, 14, y + 3), fill=INK)
    elif name in ("folder", "folderopen", "imagefolder", "imagefolderopen", "symbolfolder", "symbolfolderopen",
                  "favfolder"):
        folder(d, name.endswith("open"))
        if name.startswith("image"):
            landscape(d, (8, 8, 15, 15))
        elif name.startswith("symbol"):
            d.rectangle((8, 8, 15, 15), fill=PAPER, outline=INK)
            d.line((10, 10, 13, 10), fill=RED)
            d.line((10, 10, 12, 12), fill=RED)
            d.line((12, 12, 10, 14), fill=RED)
            d.line((10, 14, 13, 14), fill=RED)
        elif name == "favfolder":
            d.polygon([(11, 7), (12, 10), (15, 10), (13, 12), (14, 15), (11, 13), (8, 15), (9, 12), (7, 10),
                       (10, 10)], fill=RED, outline=INK)
    elif name in ("galleryadd", "galleryload"):
        for x, y in ((0, 0), (6, 0), (0, 6), (6, 6)):
            d.rectangle((x, y, x + 5, y + 5), fill=PAPER, outline=EDGE)
            d.point((x + 2, y + 2), fill=INK)
            d.line((x + 3, y + 2, x + 4, y + 2), fill=INK)
        if name == "galleryadd":
            d.rectangle((12, 9, 13, 15), fill=GREEN)
            d.rectangle((9, 11, 15, 12), fill=GREEN)
        else:
            d.rectangle((0, 6, 5, 11), fill=PAPER, outline=BLUE)
            d.line((3, 10, 12, 14), fill=BLUE, width=2)
            d.polygon([(13, 10), (13, 15), (9, 15)], fill=BLUE)
    elif name == "draftview":
        text_lines(d, 1, 14, (2, 4, 6))
        for x in range(1, 15, 2):
            d.point((x, 8), fill=BLUE)
        text_lines(d, 1, 14, (10, 12, 14))
    elif name == "layoutview":
        d.rectangle((0, 0, 15, 15), fill=(211, 215, 207, 255))
        page(d, (2, 1, 13, 14))
        text_lines(d, 4, 11, range(3, 13, 2))
    elif name == "preview":
        page(d, (1, 0, 10, 13))
        text_lines(d, 3, 8, (2, 4))
        d.ellipse((5, 5, 12, 12), fill=(255, 255, 255, 180), outline=INK)
        d.line((11, 11, 14, 14), fill=INK, width=2)
    else:
        return False
    return True


def glyph(name, d):
    """The pictures no icon of the theme fits."""
    if name == "blank" or picture_glyph(name, d):
        return
    if name == "arrow":
        d.polygon([(4, 1), (4, 13), (7, 10), (9, 15), (11, 14), (9, 9), (13, 9)], fill=PAPER, outline=INK)
    elif name == "brush":
        d.rectangle((9, 1, 12, 8), fill=(193, 125, 17, 255), outline=INK)
        d.polygon([(8, 8), (13, 8), (13, 10), (11, 15), (10, 15), (8, 10)], fill=(252, 233, 79, 255), outline=INK)
    elif name in ("highlight", "fontcolor"):
        # The colour bar under the letter is drawn by the toolbar itself.
        if name == "highlight":
            d.polygon([(5, 9), (10, 2), (13, 4), (8, 11)], fill=(252, 233, 79, 255), outline=INK)
        else:
            d.line((3, 11, 7, 1), fill=INK, width=2)
            d.line((7, 1, 11, 11), fill=INK, width=2)
            d.line((5, 7, 9, 7), fill=INK)
    elif name == "spell":
        d.text((1, 0), "abc", fill=INK, font=FONT)
        d.line((5, 13, 8, 15), fill=(78, 154, 6, 255), width=2)
        d.line((8, 15, 14, 9), fill=(78, 154, 6, 255), width=2)
    elif name in ("undoall", "redoall"):
        left = name == "undoall"
        for x in (3, 7):
            cx = x if left else 15 - x
            d.polygon([(cx, 8), (cx + (4 if left else -4), 4), (cx + (4 if left else -4), 12)],
                      fill=(196, 160, 0, 255) if left else (78, 154, 6, 255), outline=INK)
    elif name == "pilcrow":
        d.ellipse((3, 2, 9, 8), fill=INK)
        d.line((8, 2, 8, 14), fill=INK, width=2)
        d.line((11, 2, 11, 14), fill=INK)
        d.line((8, 2, 13, 2), fill=INK)
    elif name in ("hruler", "vruler"):
        if name == "hruler":
            d.rectangle((0, 5, 15, 10), fill=(252, 233, 79, 255), outline=INK)
            for x in range(2, 15, 2):
                d.line((x, 5, x, 7 if x % 4 else 8), fill=INK)
        else:
            d.rectangle((5, 0, 10, 15), fill=(252, 233, 79, 255), outline=INK)
            for y in range(2, 15, 2):
                d.line((5, y, 7 if y % 4 else 8, y), fill=INK)
    elif name == "wholepage":
        page(d)
        text_lines(d, 5, 10, range(3, 13, 2))
    elif name == "twopages":
        page(d, (0, 2, 7, 13))
        page(d, (8, 2, 15, 13))
        text_lines(d, 2, 5, range(4, 12, 2))
        text_lines(d, 10, 13, range(4, 12, 2))
    elif name == "switch":
        d.polygon([(1, 5), (5, 1), (5, 4), (14, 4), (14, 6), (5, 6), (5, 9)], fill=BLUE)
        d.polygon([(14, 10), (10, 6), (10, 9), (1, 9), (1, 11), (10, 11), (10, 14)], fill=(78, 154, 6, 255))
    elif name == "headerfooter":
        page(d)
        d.rectangle((4, 2, 11, 4), fill=BLUE)
        d.rectangle((4, 11, 11, 13), fill=BLUE)
        text_lines(d, 5, 10, (6, 8))
    elif name in ("bullets", "numbering", "outline"):
        for i, y in enumerate((3, 7, 11)):
            indent = i * 2 if name == "outline" else 0
            if name == "numbering":
                d.text((0 + indent, y - 4), str(i + 1), fill=BLUE, font=FONT)
            else:
                d.rectangle((1 + indent, y, 2 + indent, y + 1), fill=BLUE)
            d.line((6 + indent, y + 1, 14, y + 1), fill=INK)
    elif name in ("superscript", "subscript"):
        d.text((1, 3), "x", fill=INK, font=FONT)
        d.text((9, -2 if name == "superscript" else 6), "2", fill=RED, font=FONT)
    elif name == "columns":
        page(d, (1, 1, 14, 14))
        text_lines(d, 3, 6, range(3, 13, 2))
        text_lines(d, 9, 12, range(3, 13, 2))
    elif name.startswith("generic"):
        # Six plain shapes for commands that have no picture of their own.
        colors = [(52, 101, 164), (78, 154, 6), (204, 0, 0), (117, 80, 123), (193, 125, 17), (6, 152, 154)]
        c = colors[int(name[-1])] + (255,)
        shape = int(name[-1]) % 3
        if shape == 0:
            d.ellipse((3, 3, 12, 12), fill=c, outline=INK)
        elif shape == 1:
            d.rectangle((3, 3, 12, 12), fill=c, outline=INK)
        else:
            d.polygon([(8, 2), (14, 13), (2, 13)], fill=c, outline=INK)
    elif name == "box":
        d.rectangle((0, 4, 15, 11), fill=PAPER, outline=EDGE)
        d.rectangle((10, 5, 14, 10), fill=(211, 215, 207, 255))
        d.polygon([(11, 7), (13, 7), (12, 8)], fill=INK)
    else:
        sys.exit(f"unknown glyph {name}")


# Tango's palette: butter, orange, chocolate, chameleon, sky blue, plum,
# scarlet red and aluminium, three shades each (six for aluminium).
PALETTE = [(252, 233, 79), (237, 212, 0), (196, 160, 0), (252, 175, 62), (245, 121, 0), (206, 92, 0),
           (233, 185, 110), (193, 125, 17), (143, 89, 2), (138, 226, 52), (115, 210, 22), (78, 154, 6),
           (114, 159, 207), (52, 101, 164), (32, 74, 135), (173, 127, 168), (117, 80, 123), (92, 53, 102),
           (239, 41, 41), (204, 0, 0), (164, 0, 0), (238, 238, 236), (211, 215, 207), (186, 189, 182),
           (136, 138, 133), (85, 87, 83), (46, 52, 54)]


def recolor(icon):
    """Pulls each colour most of the way to its nearest Tango colour; near
    whites stay, as Tango's own paper is white."""
    out = icon.copy()
    px = out.load()
    for y in range(out.height):
        for x in range(out.width):
            r, g, b, a = px[x, y]
            if a == 0 or min(r, g, b) > 245:
                continue
            near = min(PALETTE, key=lambda c: (c[0] - r) ** 2 * 3 + (c[1] - g) ** 2 * 4 + (c[2] - b) ** 2 * 2)
            px[x, y] = tuple(int(near[i] * 0.75 + (r, g, b)[i] * 0.25) for i in range(3)) + (a,)
    return out


def theme_icon(theme, name, size):
    """A theme's icon at the given size; made from its largest picture up to
    32 pixels when the theme has none of that size."""
    root, _ = THEMES[theme]
    for have in (size, 32, 24, 22, 48):
        path = os.path.join(root, f"{have}x{have}", name + ".png")
        if os.path.exists(path):
            icon = Image.open(path).convert("RGBA")
            if icon.size != (size, size):
                icon = icon.resize((size, size), Image.LANCZOS)
            return icon if theme == "tango" else recolor(icon)
    sys.exit(f"{theme}:{name}: no such icon")


def halo(d, box):
    d.rectangle(box, fill=(255, 255, 255, 200))


def mark(name, d):
    """Small signs drawn into the bottom right corner of a picture."""
    if name == "plus":
        d.rectangle((11, 8, 14, 15), fill=PAPER)
        d.rectangle((8, 10, 15, 13), fill=PAPER)
        d.rectangle((12, 9, 13, 14), fill=GREEN)
        d.rectangle((9, 11, 14, 12), fill=GREEN)
    elif name == "minus":
        d.rectangle((8, 10, 15, 13), fill=PAPER)
        d.rectangle((9, 11, 14, 12), fill=RED)
    elif name == "cross":
        for dx in (0, 1):
            d.line((9 + dx, 9, 14 + dx, 14), fill=PAPER, width=3)
            d.line((9 + dx, 14, 14 + dx, 9), fill=PAPER, width=3)
        d.line((10, 10, 14, 14), fill=RED, width=2)
        d.line((10, 14, 14, 10), fill=RED, width=2)
    elif name == "check":
        d.line((8, 11, 11, 14), fill=PAPER, width=4)
        d.line((11, 14, 15, 8), fill=PAPER, width=4)
        d.line((9, 11, 11, 13), fill=GREEN, width=2)
        d.line((11, 13, 14, 8), fill=GREEN, width=2)
    elif name == "rename":
        d.rectangle((6, 10, 15, 15), fill=PAPER, outline=INK)
        d.line((8, 12, 11, 12), fill=BLUE)
        d.line((8, 13, 11, 13), fill=BLUE)
        d.line((13, 11, 13, 14), fill=INK)
    elif name in ("link", "unlink"):
        halo(d, (6, 8, 15, 15))
        apart = 1 if name == "unlink" else 0
        d.ellipse((6, 9, 11 - apart, 13), outline=INK)
        d.ellipse((10 + apart, 10, 15, 14), outline=BLUE)
        if apart:
            d.point((11, 8), fill=RED)
            d.point((10, 15), fill=RED)
    elif name == "select":
        d.rectangle((7, 8, 15, 15), fill=PAPER)
        d.rectangle((8, 9, 15, 15), fill=SKY, outline=(32, 74, 135, 255))
        d.line((9, 11, 14, 11), fill=PAPER)
        d.line((9, 13, 12, 13), fill=PAPER)
    elif name == "new":
        # Tango's sparkle of something new.
        d.ellipse((9, 9, 15, 15), fill=(252, 233, 79, 180))
        d.line((12, 7, 12, 15), fill=(237, 212, 0, 255))
        d.line((8, 12, 15, 12), fill=(237, 212, 0, 255))
        d.ellipse((10, 10, 14, 14), fill=YELLOW, outline=(196, 160, 0, 255))
    elif name in ("copy", "text"):
        # Small pages: a copy of something, or plain text.
        halo(d, (6, 6, 15, 15))
        if name == "copy":
            d.rectangle((7, 7, 12, 13), fill=PAPER, outline=INK)
        d.rectangle((9 if name == "copy" else 8, 9 if name == "copy" else 7, 14, 15), fill=PAPER, outline=INK)
        for y in (11, 13) if name == "copy" else (9, 11, 13):
            d.line((10 if name == "copy" else 9, y, 13, y), fill=BLUE)
    elif name == "refresh":
        d.ellipse((6, 6, 15, 15), fill=PAPER)
        d.arc((7, 7, 14, 14), 200, 120, fill=BLUE, width=2)
        d.polygon([(7, 6), (11, 8), (7, 11)], fill=BLUE)
    elif name == "folder":
        d.rectangle((6, 8, 15, 15), fill=PAPER)
        d.polygon([(7, 9), (10, 9), (11, 10), (14, 10), (14, 14), (7, 14)], fill=FOLDER, outline=INK)
    elif name == "sort":
        halo(d, (8, 7, 15, 15))
        for i, w in enumerate((2, 4, 6)):
            d.line((9, 9 + i * 2, 9 + w, 9 + i * 2), fill=BLUE)
        d.line((15, 8, 15, 14), fill=INK)
    elif name == "pilcrow":
        halo(d, (8, 7, 15, 15))
        d.ellipse((9, 8, 12, 11), fill=BLUE)
        d.line((12, 8, 12, 15), fill=BLUE)
        d.line((14, 8, 14, 15), fill=BLUE)
        d.line((12, 8, 15, 8), fill=BLUE)
    elif name == "A":
        halo(d, (8, 7, 15, 15))
        d.text((9, 6), "A", fill=BLUE, font=SMALL_BOLD)
    elif name in ("up", "down", "left", "right"):
        halo(d, (8, 8, 15, 15))
        points = {"up": [(8, 13), (15, 13), (11.5, 9)], "down": [(8, 10), (15, 10), (11.5, 14)],
                  "left": [(13, 8), (13, 15), (9, 11.5)], "right": [(10, 8), (10, 15), (14, 11.5)]}[name]
        d.polygon(points, fill=BLUE, outline=INK)
    else:
        sys.exit(f"unknown mark {name}")


def text_sample(d, text, color=INK, y=-1, font=None):
    font = font or BOLD
    width = d.textlength(text, font=font)
    d.text(((16 - width) / 2, y), text, fill=color, font=font)


def para(d, x0, x1, y0, count, gap=2, first=None, color=INK):
    """A paragraph's lines; its first line may start elsewhere."""
    for i in range(count):
        d.line((first if i == 0 and first is not None else x0, y0 + i * gap, x1 if i < count - 1 else (x0 + x1) // 2,
                y0 + i * gap), fill=color)


def arrow_v(d, x, y0, y1, color=BLUE):
    """A double-headed vertical arrow from y0 to y1."""
    lo, hi = min(y0, y1), max(y0, y1)
    d.line((x, lo, x, hi), fill=color)
    d.line((x - 1, hi - 1, x + 1, hi - 1), fill=color)
    d.line((x - 1, lo + 1, x + 1, lo + 1), fill=color)
    d.point((x, lo), fill=color)
    d.point((x, hi), fill=color)


def window(d, box, title=BLUE):
    x0, y0, x1, y1 = box
    d.rectangle(box, fill=PAPER, outline=INK)
    d.rectangle((x0 + 1, y0 + 1, x1 - 1, y0 + 2), fill=title)


def underline_sample(d, style):
    text_sample(d, "ab" if style != "word" else "a b", y=-1, font=SAMPLE_BOLD)
    y = 12
    if style == "word":
        d.line((2, y, 6, y), fill=BLUE, width=2)
        d.line((9, y, 13, y), fill=BLUE, width=2)
    elif style == "double":
        d.line((1, y, 14, y), fill=BLUE)
        d.line((1, y + 2, 14, y + 2), fill=BLUE)
    elif style == "dotted":
        for x in range(1, 15, 2):
            d.point((x, y), fill=BLUE)
    elif style in ("dash", "longdash"):
        step, length = (4, 2) if style == "dash" else (7, 5)
        for x in range(1, 15, step):
            d.line((x, y, min(14, x + length - 1), y), fill=BLUE)
    elif style == "dashdot":
        for x in range(1, 15, 5):
            d.line((x, y, x + 2, y), fill=BLUE)
            d.point((x + 4 if x + 4 < 15 else 14, y), fill=BLUE)
    elif style in ("wave", "doublewave"):
        rows = (y - 1,) if style == "wave" else (y - 1, y + 2)
        for r in rows:
            for x in range(0, 16):
                d.point((x, r + (0, 1, 1, 0)[x % 4]), fill=BLUE)
    elif style == "color":
        d.rectangle((1, y, 14, y + 2), fill=RED)


def word_glyph(name, d):
    """Pictures of the writing and formatting commands that no theme has."""
    if name == "wordcount":
        page(d, (1, 0, 14, 15))
        text_lines(d, 3, 12, (2, 4, 6))
        tiny(d, 3, 9, "123", BLUE)
    elif name == "keyboard":
        d.rounded_rectangle((0, 4, 15, 12), radius=1, fill=(211, 215, 207, 255), outline=(85, 87, 83, 255))
        for y in (6, 8):
            for x in range(2, 14, 2):
                d.point((x, y), fill=(46, 52, 54, 255))
        d.line((4, 10, 11, 10), fill=(46, 52, 54, 255))
    elif name == "autocorrect":
        d.text((0, -2), "ab", fill=INK, font=BOLD)
        d.polygon([(10, 7), (13, 7), (11, 10), (14, 10), (8, 15), (10, 11), (7, 11)], fill=YELLOW, outline=INK)
    elif name == "complete":
        d.text((0, -3), "ab", fill=INK, font=BOLD)
        d.line((13, 0, 13, 8), fill=INK)
        d.rectangle((2, 9, 15, 15), fill=PAPER, outline=EDGE)
        d.rectangle((3, 10, 14, 12), fill=SKY)
        d.line((4, 11, 11, 11), fill=PAPER)
        d.line((4, 14, 9, 14), fill=INK)
    elif name == "hyphen":
        text_lines(d, 1, 14, (2, 5, 11, 14))
        d.line((1, 8, 10, 8), fill=INK)
        d.line((12, 8, 14, 8), fill=RED, width=2)
    elif name == "overused":
        for y in (2, 7, 12):
            d.line((1, y, 14, y), fill=INK)
        for x, y in ((3, 1), (9, 6), (5, 11)):
            d.rectangle((x, y - 1, x + 4, y + 1), fill=(252, 175, 62, 255))
            d.line((x, y, x + 4, y), fill=INK)
    elif name == "repetition":
        d.line((1, 4, 14, 4), fill=INK)
        d.line((1, 10, 14, 10), fill=INK)
        for x, y in ((2, 4), (8, 4)):
            d.rectangle((x - 1, y - 2, x + 4, y + 2), outline=RED)
        text_lines(d, 1, 10, (13,))
    elif name == "longsentence":
        text_lines(d, 1, 14, (2, 4, 6, 8))
        d.line((1, 10, 6, 10), fill=INK)
        d.line((1, 13, 14, 13), fill=RED)
        d.line((1, 12, 1, 14), fill=RED)
        d.line((14, 12, 14, 14), fill=RED)
    elif name == "spike":
        # Papers collected on a spike: the clipboard history.
        d.rectangle((7, 0, 8, 14), fill=EDGE)
        d.line((7, 0, 8, 0), fill=INK)
        for y, w in ((4, 6), (7, 7), (10, 6)):
            d.rectangle((7 - w, y, 8 + w, y + 2), fill=PAPER, outline=INK)
        d.rectangle((2, 14, 13, 15), fill=(143, 89, 2, 255))
    elif name in ("pagenum", "pagecount"):
        page(d, (2, 0, 13, 15))
        text_lines(d, 4, 11, (2, 4, 6, 8))
        if name == "pagenum":
            tiny(d, 6, 10, "1", RED)
        else:
            tiny(d, 4, 10, "2", RED)
            d.line((8, 14, 9, 10), fill=RED)
            tiny(d, 10, 10, "3", RED)
    elif name == "field":
        # A field's grey shading with its braces, in a line of text.
        d.line((0, 2, 15, 2), fill=INK)
        d.rectangle((1, 5, 14, 11), fill=(211, 215, 207, 255))
        for x, s in ((2, 1), (13, -1)):
            d.line((x + s, 5, x + s, 7), fill=BLUE)
            d.point((x, 8), fill=BLUE)
            d.line((x + s, 9, x + s, 11), fill=BLUE)
        d.line((6, 7, 9, 7), fill=INK)
        d.line((6, 9, 8, 9), fill=INK)
        d.line((0, 14, 9, 14), fill=INK)
    elif name in ("join", "split"):
        para(d, 1, 14, 1, 2)
        para(d, 1, 14, 11, 2)
        if name == "join":
            arrow_v(d, 11, 4, 9)
            d.line((3, 7, 8, 7), fill=INK)
            d.polygon([(10, 4), (13, 4), (11.5, 2)], fill=PAPER)
        else:
            d.line((1, 7, 5, 7), fill=INK)
            d.line((9, 5, 9, 9), fill=RED)
            d.line((10, 7, 14, 7), fill=INK)
    elif name in ("upper", "lower", "invert"):
        text = {"upper": "AB", "lower": "ab", "invert": "aB"}[name]
        text_sample(d, text, y=-2)
        if name == "invert":
            d.polygon([(2, 12), (6, 12), (4, 15)], fill=BLUE)
            d.polygon([(9, 15), (13, 15), (11, 12)], fill=BLUE)
        else:
            x = 8
            if name == "upper":
                d.polygon([(x - 3, 15), (x + 3, 15), (x, 12)], fill=BLUE)
            else:
                d.polygon([(x - 3, 12), (x + 3, 12), (x, 15)], fill=BLUE)
    elif name == "browseobject":
        d.ellipse((3, 3, 12, 12), fill=SKY, outline=INK)
        d.ellipse((6, 6, 9, 9), fill=PAPER, outline=(32, 74, 135, 255))
        d.point((5, 5), fill=PAPER)
    elif name == "toc":
        for y, x0 in ((2, 1), (6, 3), (10, 3), (14, 1)):
            d.line((x0, y, x0 + 4, y), fill=BLUE if x0 == 1 else INK)
            for x in range(x0 + 6, 11, 2):
                d.point((x, y), fill=EDGE)
            d.line((12, y, 14, y), fill=INK)
    elif name == "footnote":
        page(d, (2, 0, 13, 15))
        text_lines(d, 4, 11, (2, 4, 6, 8))
        d.line((4, 11, 7, 11), fill=INK)
        d.line((4, 13, 11, 13), fill=BLUE)
        d.line((12, 1, 12, 3), fill=RED)
    elif name == "endnote":
        # The notes gathered on the document's last page.
        page(d, (5, 0, 14, 10))
        text_lines(d, 7, 12, (2, 4, 6))
        d.line((13, 1, 13, 3), fill=RED)
        page(d, (1, 5, 10, 15))
        d.line((3, 7, 5, 7), fill=INK)
        text_lines(d, 3, 8, (9, 11, 13), BLUE)
    elif name == "margins":
        page(d, (1, 0, 14, 15))
        for x in range(3, 13, 2):
            d.point((x, 2), fill=BLUE)
            d.point((x, 13), fill=BLUE)
        for y in range(2, 14, 2):
            d.point((3, y), fill=BLUE)
            d.point((12, y), fill=BLUE)
        text_lines(d, 5, 10, (5, 7, 9))
    elif name == "textwidth":
        text_lines(d, 3, 12, (1, 3, 5, 11, 13))
        d.line((1, 8, 14, 8), fill=BLUE)
        d.polygon([(0, 8), (3, 6), (3, 10)], fill=BLUE)
        d.polygon([(15, 8), (12, 6), (12, 10)], fill=BLUE)
    elif name in ("headingsbody", "headingsonly"):
        d.rectangle((1, 1, 3, 3), fill=BLUE)
        d.line((5, 2, 14, 2), fill=INK)
        text_lines(d, 5, 14, (5, 7) if name == "headingsbody" else (), EDGE)
        d.rectangle((1, 9, 3, 11), fill=BLUE)
        d.line((5, 10, 14, 10), fill=INK)
        if name == "headingsbody":
            text_lines(d, 5, 14, (13,), EDGE)
    elif name == "hidetext":
        page(d)
        d.rectangle((4, 2, 11, 3), fill=BLUE)
        d.rectangle((4, 12, 11, 13), fill=BLUE)
        for y in (6, 8, 10):
            for x in range(5, 11, 2):
                d.point((x, y), fill=EDGE)
    elif name == "multisel":
        text_lines(d, 1, 14, (2, 7, 12))
        for x0, x1, y in ((3, 8, 2), (9, 14, 7), (1, 5, 12)):
            d.rectangle((x0, y - 2, x1, y + 2), fill=SKY)
            d.line((x0, y, x1, y), fill=PAPER)
    elif name == "whitespace":
        d.rectangle((2, -1, 13, 4), fill=PAPER, outline=EDGE)
        d.rectangle((2, 11, 13, 16), fill=PAPER, outline=EDGE)
        text_lines(d, 4, 11, (1, 2, 13, 14))
        d.polygon([(5, 6), (10, 6), (7.5, 8)], fill=BLUE)
        d.polygon([(5, 10), (10, 10), (7.5, 8)], fill=BLUE)
    elif name in ("hanging+", "hanging-", "firstindent"):
        for i, y in enumerate((2, 5, 8, 11, 14)):
            x0 = 2 if i == 0 else 6
            if name == "firstindent":
                x0 = 7 if i == 0 else 2
            d.line((x0, y, 14, y), fill=INK)
        if name == "hanging+":
            d.polygon([(0, 5), (3, 3), (3, 7)], fill=BLUE)
        elif name == "hanging-":
            d.polygon([(4, 5), (1, 3), (1, 7)], fill=BLUE)
        else:
            d.polygon([(5, 2), (2, 0), (2, 4)], fill=BLUE)
    elif name.startswith("spacing"):
        gap = {"spacing1": 2, "spacing15": 3, "spacing2": 4}[name]
        for i in range(0, 16, gap):
            if i + 1 < 16:
                d.line((6, i + 1, 14, i + 1), fill=INK)
        arrow_v(d, 2, 1, 1 + gap)
    elif name.startswith("space"):
        # space{before,after,both}{toggle,more,less}: the gap beside a paragraph.
        where, how = name[5:].split("-")
        para(d, 5, 14, 6, 3)
        if where in ("before", "both"):
            d.line((5, 1, 14, 1), fill=EDGE)
            if how == "toggle":
                d.rectangle((5, 3, 14, 4), fill=SKY)
        if where in ("after", "both"):
            d.line((5, 14, 14, 14), fill=EDGE)
            if how == "toggle":
                d.rectangle((5, 11, 14, 12), fill=SKY)
        y0, y1 = (0, 5) if where == "before" else (10, 15)
        if how == "more":
            arrow_v(d, 2, y0, y1)
        elif how == "less":
            mid = (y0 + y1) // 2
            d.polygon([(0, y0), (4, y0), (2, mid - 1)], fill=BLUE)
            d.polygon([(0, y1), (4, y1), (2, mid + 1)], fill=BLUE)
        else:
            if where != "after":
                arrow_v(d, 2, 0, 5)
            if where != "before":
                arrow_v(d, 2, 10, 15)
    elif name in ("keepnext", "keeplines"):
        if name == "keepnext":
            para(d, 5, 14, 1, 3)
            para(d, 5, 14, 10, 3)
            d.line((2, 2, 2, 13), fill=BLUE)
            d.line((2, 2, 3, 2), fill=BLUE)
            d.line((2, 13, 3, 13), fill=BLUE)
        else:
            para(d, 5, 14, 3, 5)
            d.line((2, 3, 2, 11), fill=BLUE)
            d.line((2, 3, 3, 3), fill=BLUE)
            d.line((2, 11, 3, 11), fill=BLUE)
    elif name == "pagebreak":
        d.rectangle((2, -1, 13, 5), fill=PAPER, outline=EDGE)
        for x in range(1, 15, 3):
            d.line((x, 7, x + 1, 7), fill=BLUE)
        d.rectangle((2, 9, 13, 16), fill=PAPER, outline=EDGE)
        text_lines(d, 4, 11, (11, 13), BLUE)
    elif name == "widow":
        d.rectangle((2, -1, 13, 6), fill=PAPER, outline=EDGE)
        text_lines(d, 4, 11, (1, 3))
        d.line((4, 5, 11, 5), fill=RED)
        d.rectangle((2, 9, 13, 16), fill=PAPER, outline=EDGE)
        text_lines(d, 4, 11, (11, 13))
    elif name == "tabs":
        d.rectangle((0, 1, 15, 6), fill=YELLOW, outline=INK)
        for x in range(2, 15, 2):
            d.line((x, 1, x, 2), fill=INK)
        d.line((4, 4, 4, 8), fill=INK, width=2)
        d.line((4, 8, 7, 8), fill=INK, width=2)
        d.line((1, 12, 3, 12), fill=EDGE)
        d.line((5, 12, 14, 12), fill=INK)
        d.polygon([(3, 12), (1, 10), (1, 14)], fill=BLUE)
    elif name == "style":
        d.rectangle((0, 0, 15, 15), fill=PAPER, outline=EDGE)
        d.text((1, -2), "A", fill=BLUE, font=BOLD)
        d.line((9, 3, 14, 3), fill=INK, width=2)
        text_lines(d, 2, 13, (9, 11, 13))
    elif name == "styleonly":
        d.rectangle((0, 0, 15, 15), fill=PAPER, outline=EDGE)
        d.text((1, -2), "A", fill=BLUE, font=BOLD)
        text_lines(d, 9, 13, (3, 6))
        text_lines(d, 2, 13, (10, 12))
    elif name.startswith("ul-"):
        underline_sample(d, name[3:])
    elif name == "doublestrike":
        text_sample(d, "ab", y=0, font=SAMPLE_BOLD)
        d.line((0, 6, 15, 6), fill=RED)
        d.line((0, 9, 15, 9), fill=RED)
    elif name == "smallcaps":
        d.text((0, -1), "A", fill=INK, font=BOLD)
        d.text((9, 3), "A", fill=INK, font=SMALL_BOLD)
    elif name == "allcaps":
        d.text((0, -1), "A", fill=INK, font=BOLD)
        d.text((8, -1), "A", fill=INK, font=BOLD)
        d.line((1, 14, 14, 14), fill=BLUE)
    elif name in ("shrinkfont", "growfont"):
        if name == "growfont":
            d.text((0, 3), "A", fill=INK, font=SMALL_BOLD)
            d.text((6, -2), "A", fill=INK, font=BOLD)
            d.polygon([(1, 2), (5, 2), (3, 0)], fill=BLUE)
        else:
            d.text((0, -2), "A", fill=INK, font=BOLD)
            d.text((9, 3), "A", fill=INK, font=SMALL_BOLD)
            d.polygon([(10, 0), (14, 0), (12, 2)], fill=BLUE)
    elif name == "shadow":
        d.text((3, 0), "A", fill=EDGE, font=BIG_BOLD)
        d.text((1, -2), "A", fill=INK, font=BIG_BOLD)
    elif name in ("condense", "expand"):
        text_sample(d, "ab" if name == "condense" else "a b", y=-1, font=SAMPLE_BOLD)
        if name == "condense":
            d.polygon([(1, 10), (1, 14), (5, 12)], fill=BLUE)
            d.polygon([(14, 10), (14, 14), (10, 12)], fill=BLUE)
        else:
            d.polygon([(5, 10), (5, 14), (1, 12)], fill=BLUE)
            d.polygon([(10, 10), (10, 14), (14, 12)], fill=BLUE)
    elif name in ("offsetup", "offsetdown"):
        d.line((0, 14, 15, 14), fill=EDGE)
        d.text((1, -3 if name == "offsetup" else 1), "a", fill=INK, font=BOLD)
        if name == "offsetup":
            d.polygon([(10, 7), (15, 7), (12.5, 3)], fill=BLUE)
        else:
            d.polygon([(10, 8), (15, 8), (12.5, 12)], fill=BLUE)
    elif name in ("tileh", "tilev", "sidebyside"):
        if name == "tileh":
            window(d, (0, 0, 15, 7))
            window(d, (0, 8, 15, 15))
        else:
            window(d, (0, 1, 7, 14))
            window(d, (8, 1, 15, 14), GREEN if name == "sidebyside" else BLUE)
    elif name == "syncscroll":
        window(d, (0, 1, 7, 14))
        window(d, (8, 1, 15, 14))
        arrow_v(d, 4, 5, 12, INK)
        arrow_v(d, 11, 5, 12, INK)
    else:
        return False
    return True


def theme_of(kind, arg):
    if kind == "tango":
        return "tango", arg
    theme, name = arg.split("/", 1)
    if theme not in THEMES:
        sys.exit(f"unknown theme {theme}")
    return theme, name


def render(part, size=16):
    """One piece of a picture's source, as a picture of the given size."""
    kind, arg = part.split(":", 1)
    if kind in ("tango", "icon"):
        return theme_icon(*theme_of(kind, arg), size)
    cell = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    if kind == "all":
        # Two of the same, one behind the other: "all documents".
        back = render(arg, 12)
        cell.alpha_composite(back, (4, 0))
        cell.alpha_composite(back, (0, 4))
    elif kind == "glyph":
        d = ImageDraw.Draw(cell)
        if not word_glyph(arg, d):
            glyph(arg, d)
    else:
        sys.exit(f"unknown source {part}")
    return cell if size == 16 else cell.resize((size, size), Image.LANCZOS)


def licences(source):
    found = []
    for part in source.split(" & "):
        kind, arg = part.split(":", 1)
        while kind == "all":
            kind, arg = arg.split(":", 1)
        licence = THEMES[theme_of(kind, arg)[0]][1] if kind in ("tango", "icon") else DRAWN
        if licence not in found:
            found.append(licence)
    return "; ".join(found)


def picture(source):
    """A picture's source is its main picture, then any small signs (mark:)
    or small pictures laid into its bottom right corner, joined by " & "."""
    parts = source.split(" & ")
    cell = render(parts[0])
    for part in parts[1:]:
        if part.startswith("mark:"):
            mark(part[5:], ImageDraw.Draw(cell))
            continue
        small = render(part, 9)
        # A light rim keeps the small picture apart from the one under it.
        rim = Image.new("RGBA", (11, 11), (0, 0, 0, 0))
        rim.paste((255, 255, 255, 230), (0, 0), small.split()[3].resize((11, 11)).point(lambda a: 255 if a > 40 else 0))
        cell.alpha_composite(rim, (5, 5))
        cell.alpha_composite(small, (6, 6))
    return cell


def main():
    review = sys.argv[sys.argv.index("--review") + 1] if "--review" in sys.argv else None
    ids = [int(x) for x in lines(IDS)]
    table = {}
    for line in lines(TABLE):
        fields = line.split("\t")
        if len(fields) != 3:
            sys.exit(f"{TABLE}: want id, source and licence: {line}")
        pid, source, licence = fields
        if licences(source) != licence:
            sys.exit(f"{pid}: the licence of {source} is {licences(source)}, not {licence}")
        table[int(pid)] = source
    missing = [pid for pid in ids if pid not in table]
    if missing:
        sys.exit(f"no picture for {missing} in {TABLE}")
    strip = Image.new("RGBA", (16 * len(ids), 16), (0, 0, 0, 0))
    written = []
    for i, pid in enumerate(ids):
        source = table[pid]
        strip.paste(picture(source), (16 * i, 0))
        written.append(f"{pid}\t{source}\t{licences(source)}")
    os.makedirs(os.path.dirname(STRIP_OUT), exist_ok=True)
    strip.save(STRIP_OUT, optimize=True)
    with open(SOURCES_OUT, "w", encoding="utf-8") as f:
        f.write("# Written by tools/make_toolbar_strip.py: the source and licence of every picture of the strip.\n"
                "# The 32-pixel pictures of large buttons are these, stretched by the program to twice the size.\n")
        f.write("\n".join(written) + "\n")
    # More buttons: a chevron over a small down arrow, black on transparent.
    more = Image.new("RGBA", (8, 11), (0, 0, 0, 0))
    d = ImageDraw.Draw(more)
    for dx in (0, 4):
        d.line((dx, 0, dx + 2, 2), fill=(0, 0, 0, 255))
        d.line((dx, 4, dx + 2, 2), fill=(0, 0, 0, 255))
    d.polygon([(1, 7), (7, 7), (4, 10)], fill=(0, 0, 0, 255))
    more.save(MORE_OUT, optimize=True)

    # The clip library's Preview buttons.
    preview = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    glyph("preview", ImageDraw.Draw(preview))
    preview.save(PREVIEW_OUT, optimize=True)
    print(f"{len(ids)} pictures")
    if review:
        write_review(review, strip, ids)


def write_review(folder, strip, ids):
    """Sheets of the pictures on a light button face, 24 to a row: the 16-pixel
    pictures at 4x, and the 32-pixel ones (made as the program makes them) at 2x."""
    os.makedirs(folder, exist_ok=True)
    label = ImageFont.load_default()
    large = strip.resize((strip.width * 2, strip.height * 2), Image.BILINEAR)
    for name, source, cell, zoom in (("review16.png", strip, 16, 4), ("review32.png", large, 32, 2)):
        per_row, step = 24, cell * zoom + 8
        rows = (len(ids) + per_row - 1) // per_row
        sheet = Image.new("RGBA", (per_row * step, rows * (step + 12)), (239, 239, 239, 255))
        d = ImageDraw.Draw(sheet)
        for i, pid in enumerate(ids):
            x, y = (i % per_row) * step, (i // per_row) * (step + 12)
            pic = source.crop((i * cell, 0, (i + 1) * cell, cell)).resize((cell * zoom, cell * zoom), Image.NEAREST)
            sheet.alpha_composite(pic, (x + 4, y + 12))
            d.text((x + 4, y), str(pid), fill=(0, 0, 0, 255), font=label)
        sheet.save(os.path.join(folder, name))




FONT = ImageFont.load_default()
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
BOLD = ImageFont.truetype(DEJAVU, 11)
SMALL_BOLD = ImageFont.truetype(DEJAVU, 8)
# Samples of text with an attribute: narrow enough for two letters and a gap.
SAMPLE_BOLD = ImageFont.truetype(DEJAVU, 10)
BIG_BOLD = ImageFont.truetype(DEJAVU, 14)
if __name__ == "__main__":
    main()
