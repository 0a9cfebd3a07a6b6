#!/usr/bin/python3
"""Writes tests/data/fonts/QulTestMono.ttf, the fixed-metrics test font, and
QulTestMono-Italic.ttf, its italic face (the same glyphs and metrics, marked
italic), for the tests that need a font the engine takes for italic.

Every character of code page 1252 and of the Latin-1 range has the same
advance, half the em (1024 of 2048 units), and the vertical metrics are
round fractions of the em (ascent 1536 and descent 512: three quarters and one
quarter of the em, no line gap), so that
layout tests can work out line breaks and heights by arithmetic. Glyphs are
plain rectangles. The font has no kerning.

Usage: /usr/bin/python3 tools/gen_test_font.py [output folder]
"""

import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNITS_PER_EM = 2048
ADVANCE = 1024
ASCENT = 1536
DESCENT = 512
FAMILY = "Qul Test Mono"


def code_points():
    points = set(range(0x20, 0x7F)) | set(range(0xA0, 0x100))
    # The upper half of code page 1252 that differs from Latin-1.
    for byte in range(0x80, 0xA0):
        try:
            points.add(ord(bytes([byte]).decode("cp1252")))
        except UnicodeDecodeError:
            pass
    # Tab and the other controls get a glyph too, so that nothing falls back
    # to the missing glyph with another width.
    points |= set(range(0x01, 0x20))
    return sorted(points)


def rectangle_glyph(filled):
    pen = TTGlyphPen(None)
    if filled:
        pen.moveTo((100, 0))
        pen.lineTo((100, 1400))
        pen.lineTo((ADVANCE - 100, 1400))
        pen.lineTo((ADVANCE - 100, 0))
        pen.closePath()
    return pen.glyph()


def build(path, italic=False):
    points = code_points()
    names = [".notdef"] + ["uni%04X" % p for p in points]
    cmap = {p: "uni%04X" % p for p in points}
    glyphs = {".notdef": rectangle_glyph(True)}
    for p in points:
        glyphs["uni%04X" % p] = rectangle_glyph(p > 0x20 and p != 0xA0)
    metrics = {name: (ADVANCE, 100 if name in glyphs else 0) for name in names}

    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT, lineGap=0)
    style = "Italic" if italic else "Regular"
    fb.setupNameTable({"familyName": FAMILY, "styleName": style,
                       "uniqueFontIdentifier": FAMILY + " " + style,
                       "fullName": FAMILY + " Italic" if italic else FAMILY,
                       "psName": "QulTestMono-" + style,
                       "version": "Version 1.000"})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=DESCENT, xAvgCharWidth=ADVANCE,
                panose={"bFamilyType": 2, "bSerifStyle": 0, "bWeight": 5,
                        "bProportion": 9, "bContrast": 0, "bStrokeVariation": 0,
                        "bArmStyle": 0, "bLetterForm": 0, "bMidline": 0,
                        "bXHeight": 0},
                ulCodePageRange1=1, achVendID="QUL ", fsType=0,
                **({"fsSelection": 0x01} if italic else {}))
    fb.setupPost(isFixedPitch=1, **({"italicAngle": -12} if italic else {}))
    if italic:
        fb.font["head"].macStyle = 0x02
    fb.font["head"].created = fb.font["head"].modified = 0
    os.makedirs(os.path.dirname(path), exist_ok=True)
    fb.save(path)


if __name__ == "__main__":
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "tests", "data", "fonts")
    build(os.path.join(folder, "QulTestMono.ttf"))
    build(os.path.join(folder, "QulTestMono-Italic.ttf"), italic=True)
