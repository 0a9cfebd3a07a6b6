#!/usr/bin/python3
"""Composes the toolbar picture strip (one 16 x 16 picture per id of
TOOLBARIMAGECOMMANDS, side by side, RGBA), the More-buttons glyph and the
clip library's Preview glyph.

Needs python3-pil and tango-icon-theme; the results are committed, so a build
needs neither. Run from the repository's top folder:
    /usr/bin/python3 tools/make_toolbar_strip.py
"""
import os
import sys
import zlib

from PIL import Image, ImageDraw, ImageFont

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
IDS = os.path.join(TOP, "resources/data/TOOLBARIMAGECOMMANDS/TOOLBARIMAGECOMMANDS.ids")
HINTS = os.path.join(TOP, "resources/data/COMMANDHINTS/COMMANDHINTS.idtable")
TABLE = os.path.join(TOP, "tools/toolbar-art/pictures.txt")
SOURCES_OUT = os.path.join(TOP, "tools/toolbar-art/strip-sources.txt")
STRIP_OUT = os.path.join(TOP, "resources/data/BITMAP/NORMALTOOLBARIMAGES.png")
MORE_OUT = os.path.join(TOP, "resources/data/BITMAP/MORECMDS.png")
PREVIEW_OUT = os.path.join(TOP, "resources/data/BITMAP/PREVSMALL.png")
TANGO = "/usr/share/icons/Tango/16x16"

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


def badge_color(pid):
    """By the command block, so that neighbours look related."""
    blocks = [(3000, (52, 101, 164)), (6000, (78, 154, 6)), (9000, (117, 80, 123)),
              (12000, (193, 125, 17)), (15000, (204, 0, 0)), (90000, (6, 152, 154)),
              (150000, (85, 87, 83))]
    for limit, color in blocks:
        if pid < limit:
            return color + (255,)
    return (85, 87, 83, 255)


def badge(letters, pid, d):
    d.rounded_rectangle((0, 1, 15, 14), radius=3, fill=badge_color(pid))
    width = d.textlength(letters, font=FONT)
    d.text(((16 - width) / 2, 2), letters, fill=PAPER, font=FONT)


def initials(pid, hint):
    words = [w for w in (hint or "").replace("/", " ").split() if w[:1].isalnum()]
    if not words:
        # Letters of nothing would be a placeholder: such an id needs its own
        # line in the table.
        sys.exit(f"{pid}: no hint to letter a badge from; give it a picture in {TABLE}")
    return "".join(w[0].upper() for w in words[:2])


def main():
    ids = [int(x) for x in lines(IDS)]
    hints = {}
    for line in lines(HINTS):
        if "\t" in line:
            k, v = line.split("\t", 1)
            hints[int(k)] = v
    table = {}
    for line in lines(TABLE):
        k, v = line.split("\t")
        table[int(k)] = v
    strip = Image.new("RGBA", (16 * len(ids), 16), (0, 0, 0, 0))
    written = []
    for i, pid in enumerate(ids):
        source = table.get(pid) or "badge:" + initials(pid, hints.get(pid))
        cell = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
        kind, arg = source.split(":", 1)
        if kind == "tango":
            icon = Image.open(os.path.join(TANGO, arg + ".png")).convert("RGBA")
            if icon.size != (16, 16):
                sys.exit(f"{arg}: not 16 x 16")
            cell = icon
        elif kind == "glyph":
            glyph(arg, ImageDraw.Draw(cell))
        elif kind == "badge":
            badge(arg, pid, ImageDraw.Draw(cell))
        else:
            sys.exit(f"unknown source {source}")
        strip.paste(cell, (16 * i, 0))
        written.append(f"{pid}\t{source}")
    os.makedirs(os.path.dirname(STRIP_OUT), exist_ok=True)
    strip.save(STRIP_OUT, optimize=True)
    with open(SOURCES_OUT, "w", encoding="utf-8") as f:
        f.write("# Written by tools/make_toolbar_strip.py: the source of every picture of the strip.\n")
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
    print(f"{len(ids)} pictures, {sum(1 for w in written if 'badge:' in w)} badges")


FONT = ImageFont.load_default()
if __name__ == "__main__":
    main()
