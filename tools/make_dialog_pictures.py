#!/usr/bin/python3
"""Draws the pictures of the dialogs: the sound list's icon strip, the tips
bulb, the About picture, the update dialog's logo and wait picture, the
install dialog's devices and arrow, the drive list's icons, the status
bar's icons and spelling strip, and the paragraph-attribute marks.

Needs python3-pil; the results are committed, so a build needs nothing.
Run from the repository's top folder:
    /usr/bin/python3 tools/make_dialog_pictures.py
"""
import os

from PIL import Image, ImageDraw

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BITMAP = os.path.join(TOP, "resources/data/BITMAP")
JPEG = os.path.join(TOP, "resources/data/JPEG")

# The colour keyed out where a picture is drawn transparently (its
# bottom-left or top-left pixel).
KEY = (255, 0, 255)
INK = (40, 40, 40)
GREY = (150, 150, 150)
LIGHT = (215, 215, 215)
BLUE = (52, 101, 164)
SKY = (114, 159, 207)
GREEN = (78, 154, 6)
RED = (204, 0, 0)
YELLOW = (252, 233, 79)
AMBER = (237, 212, 0)
WHITE = (255, 255, 255)
PAPER = (250, 248, 240)


def megaphone(d, x, body, edge):
    # A horn opening to the right, with its handle below.
    d.polygon([(x + 2, 6), (x + 5, 6), (x + 11, 2), (x + 11, 13), (x + 5, 9), (x + 2, 9)], fill=body, outline=edge)
    d.line((x + 5, 10, x + 6, 13), fill=edge)


def sound_strip():
    img = Image.new("RGB", (80, 16), KEY)
    d = ImageDraw.Draw(img)
    # 0: disabled, no sound: a grey horn struck through.
    megaphone(d, 0, LIGHT, GREY)
    d.line((1, 14, 14, 1), fill=RED, width=2)
    # 1 and 2: the scheme's sound, enabled and disabled.
    megaphone(d, 16, SKY, BLUE)
    d.arc((16 + 10, 3, 16 + 15, 12), 300, 60, fill=BLUE)
    megaphone(d, 32, LIGHT, GREY)
    d.line((32 + 12, 10, 32 + 15, 13), fill=RED, width=1)
    d.line((32 + 15, 10, 32 + 12, 13), fill=RED, width=1)
    # 3 and 4: a custom sound (a note beside the horn), enabled and disabled.
    for x, body, edge in ((48, (138, 226, 52), GREEN), (64, LIGHT, GREY)):
        megaphone(d, x, body, edge)
        d.ellipse((x + 11, 10, x + 14, 13), fill=edge)
        d.line((x + 14, 2, x + 14, 11), fill=edge)
        d.line((x + 14, 2, x + 15, 4), fill=edge)
    d.line((64 + 1, 15, 64 + 15, 1), fill=RED, width=1)
    img.putpixel((0, 15), KEY)
    img.save(os.path.join(BITMAP, "MEGAPHONE.bmp"))


def tip_bulb():
    img = Image.new("RGB", (124, 43), KEY)
    d = ImageDraw.Draw(img)
    # Rays, the glass and the screw base of a light bulb, then an open book.
    for x0, y0, x1, y1 in ((4, 4, 9, 9), (34, 4, 29, 9), (19, 0, 19, 3), (1, 17, 5, 17), (33, 17, 37, 17)):
        d.line((x0, y0, x1, y1), fill=AMBER, width=2)
    d.ellipse((8, 5, 30, 27), fill=YELLOW, outline=(196, 160, 0))
    d.line((15, 17, 19, 22, 23, 17), fill=(196, 160, 0))
    d.rectangle((13, 26, 25, 35), fill=GREY, outline=INK)
    for y in (29, 32):
        d.line((13, y, 25, y), fill=INK)
    d.polygon([(16, 36), (22, 36), (20, 40), (18, 40)], fill=INK)
    d.polygon([(48, 10), (84, 6), (84, 38), (48, 42)], fill=PAPER, outline=BLUE)
    d.polygon([(84, 6), (120, 10), (120, 42), (84, 38)], fill=PAPER, outline=BLUE)
    for i in range(5):
        y = 14 + i * 5
        d.line((53, y + 1, 80, y - 2), fill=GREY)
        d.line((88, y - 2, 115, y + 1), fill=GREY)
    img.putpixel((0, 42), KEY)
    img.save(os.path.join(BITMAP, "TIPBULB.bmp"))


def gradient(w, h, top, bottom):
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        t = y / max(1, h - 1)
        d.line((0, y, w, y), fill=tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)))
    return img, d


def quill(d, x, y, scale):
    # A feather pen: vane, shaft and nib.
    s = scale
    d.polygon([(x, y), (x + 14 * s, y + 10 * s), (x + 22 * s, y + 40 * s), (x + 16 * s, y + 58 * s),
               (x + 6 * s, y + 30 * s)], fill=WHITE, outline=(200, 205, 215))
    d.line((x + 2 * s, y + 3 * s, x + 19 * s, y + 66 * s), fill=(90, 90, 110), width=max(1, int(s)))
    d.polygon([(x + 18 * s, y + 63 * s), (x + 21 * s, y + 63 * s), (x + 20 * s, y + 72 * s)], fill=INK)


def about_picture():
    img, d = gradient(120, 300, (32, 74, 135), (173, 204, 236))
    for i in range(9):
        y = 200 + i * 10
        d.line((14, y, 106, y), fill=(235, 242, 250))
    quill(d, 38, 40, 1.6)
    d.ellipse((70, 182, 92, 196), fill=(20, 30, 60))
    img.save(os.path.join(JPEG, "ABOUT.jpg"), quality=90)


def reminder_logo():
    # Wide: the dialog turns it upright and stretches it to its height.
    img, d = gradient(280, 64, (32, 74, 135), (114, 159, 207))
    for k in range(4):
        x = 150 + k * 30
        d.arc((x, 12, x + 40, 52), 250, 110, fill=(220, 232, 246), width=3)
    d.ellipse((18, 10, 62, 54), fill=(245, 245, 245), outline=(200, 210, 225), width=2)
    d.line((40, 32, 40, 16), fill=INK, width=3)
    d.line((40, 32, 52, 38), fill=INK, width=3)
    img.save(os.path.join(JPEG, "REMINDERLOGO.jpg"), quality=90)


def connecting():
    img = Image.new("RGB", (32, 32), KEY)
    d = ImageDraw.Draw(img)
    d.ellipse((2, 2, 29, 29), fill=SKY, outline=BLUE)
    d.ellipse((9, 2, 22, 29), outline=BLUE)
    d.line((2, 15, 29, 15), fill=BLUE)
    d.line((5, 8, 26, 8), fill=BLUE)
    d.line((5, 22, 26, 22), fill=BLUE)
    d.polygon([(18, 24), (30, 24), (30, 20), (31, 26), (30, 31), (30, 28), (18, 28)], fill=GREEN)
    img.putpixel((0, 0), KEY)
    img.save(os.path.join(BITMAP, "CONNECTING.bmp"))


def pc():
    img = Image.new("RGB", (48, 48), WHITE)
    d = ImageDraw.Draw(img)
    d.rectangle((4, 4, 43, 32), fill=LIGHT, outline=INK)
    d.rectangle((8, 8, 39, 28), fill=SKY, outline=BLUE)
    d.rectangle((20, 33, 27, 38), fill=GREY)
    d.rectangle((10, 39, 37, 43), fill=LIGHT, outline=INK)
    img.save(os.path.join(BITMAP, "PC.bmp"))


def flash_drive():
    img = Image.new("RGB", (48, 48), WHITE)
    d = ImageDraw.Draw(img)
    d.rectangle((16, 2, 31, 12), fill=(186, 189, 182), outline=INK)
    d.rectangle((19, 5, 22, 8), fill=INK)
    d.rectangle((25, 5, 28, 8), fill=INK)
    d.rounded_rectangle((12, 12, 35, 45), radius=4, fill=BLUE, outline=INK)
    d.rectangle((17, 20, 30, 30), fill=SKY)
    img.save(os.path.join(BITMAP, "FLASHDRIVE.bmp"))


def down_arrow():
    img = Image.new("RGB", (32, 32), WHITE)
    d = ImageDraw.Draw(img)
    d.polygon([(11, 2), (21, 2), (21, 16), (28, 16), (16, 30), (4, 16), (11, 16)], fill=GREEN, outline=(60, 110, 4))
    img.save(os.path.join(BITMAP, "DOWNARROW.bmp"))


def drive(name, removable):
    img = Image.new("RGB", (16, 16), KEY)
    d = ImageDraw.Draw(img)
    if removable:
        d.rectangle((6, 1, 9, 4), fill=(186, 189, 182), outline=INK)
        d.rectangle((4, 4, 11, 14), fill=BLUE, outline=INK)
        d.rectangle((6, 7, 9, 10), fill=SKY)
    else:
        d.rectangle((1, 5, 14, 12), fill=LIGHT, outline=INK)
        d.line((2, 10, 13, 10), fill=GREY)
        d.rectangle((11, 7, 12, 8), fill=GREEN)
    img.putpixel((0, 15), KEY)
    img.save(os.path.join(BITMAP, name + ".bmp"))


def status_icons():
    # 0: a safe copy exists: a blue disk with its label and shutter.
    img = Image.new("RGB", (13, 13), KEY)
    d = ImageDraw.Draw(img)
    d.rectangle((1, 1, 11, 11), fill=BLUE, outline=INK)
    d.rectangle((3, 1, 9, 4), fill=LIGHT)
    d.rectangle((7, 2, 8, 3), fill=BLUE)
    d.rectangle((3, 7, 9, 11), fill=WHITE)
    img.putpixel((0, 12), KEY)
    img.save(os.path.join(BITMAP, "STATB0.bmp"))
    # 1: restored from a safe copy: a green arrow going round.
    img = Image.new("RGB", (13, 13), KEY)
    d = ImageDraw.Draw(img)
    d.arc((1, 1, 11, 11), 60, 360, fill=GREEN, width=2)
    d.polygon([(8, 0), (12, 4), (7, 5)], fill=GREEN)
    img.putpixel((0, 12), KEY)
    img.save(os.path.join(BITMAP, "STATB1.bmp"))
    # 2: encrypted: an amber padlock.
    img = Image.new("RGB", (11, 13), KEY)
    d = ImageDraw.Draw(img)
    d.arc((2, 0, 8, 8), 180, 360, fill=GREY, width=2)
    d.line((2, 4, 2, 6), fill=GREY, width=2)
    d.line((8, 4, 8, 6), fill=GREY, width=2)
    d.rectangle((0, 6, 10, 12), fill=AMBER, outline=(143, 89, 2))
    d.rectangle((5, 8, 5, 10), fill=INK)
    img.putpixel((0, 12), KEY)
    img.save(os.path.join(BITMAP, "STATB2.bmp"))


def open_book(d, x, cover, page):
    # Two pages side by side with lines of text, on a coloured cover.
    d.rectangle((x + 1, 2, x + 19, 12), fill=cover)
    d.rectangle((x + 2, 1, x + 9, 11), fill=page, outline=GREY)
    d.rectangle((x + 11, 1, x + 18, 11), fill=page, outline=GREY)
    for y in (3, 5, 7, 9):
        d.line((x + 4, y, x + 8, y), fill=LIGHT)
        d.line((x + 12, y, x + 16, y), fill=LIGHT)
    d.line((x + 10, 1, x + 10, 12), fill=INK)


def spellcheck_strip():
    # Cells of 21 pixels: the background check's states 0 to 4, then six
    # frames of the check running.
    img = Image.new("RGB", (231, 13), KEY)
    d = ImageDraw.Draw(img)
    open_book(d, 0, GREY, LIGHT)          # 0: checking as you type is off
    open_book(d, 21, SKY, WHITE)          # 1: waiting for a change
    open_book(d, 42, GREEN, WHITE)        # 2: done, nothing to report
    d.line((42 + 12, 7, 42 + 14, 9), fill=GREEN, width=2)
    d.line((42 + 14, 9, 42 + 18, 3), fill=GREEN, width=2)
    open_book(d, 63, AMBER, WHITE)        # 3: words without a checker
    d.text((63 + 12, 1), "?", fill=INK)
    open_book(d, 84, RED, WHITE)          # 4: misspellings found
    for i in range(4):
        d.point((84 + 12 + 2 * i, 8), fill=RED)
        d.point((84 + 13 + 2 * i, 9), fill=RED)
    for frame in range(6):                # 5: checking, a line being read
        x = 105 + 21 * frame
        open_book(d, x, BLUE, WHITE)
        line = frame % 4
        page = x + 4 if frame < 4 else x + 12
        y = 3 + 2 * (line if frame < 4 else frame - 4)
        d.line((page, y, page + 4, y), fill=BLUE)
    for cell in range(11):
        img.putpixel((21 * cell, 12), KEY)
    img.save(os.path.join(BITMAP, "SPLCHKSTAT.bmp"))


def paragraph_attribute_icons():
    # Three 12 x 10 marks, one under the other, black on white (the program
    # inverts them once and draws them XOR): keep with next, keep lines
    # together, page break before.
    img = Image.new("RGB", (12, 30), WHITE)
    d = ImageDraw.Draw(img)
    black = (0, 0, 0)
    # Keep with next: a paragraph's last line tied by a hook to the next one.
    d.line((0, 1, 6, 1), fill=black)
    d.line((0, 3, 4, 3), fill=black)
    d.line((0, 8, 6, 8), fill=black)
    d.line((8, 3, 8, 7), fill=black)
    d.line((6, 3, 8, 3), fill=black)
    d.polygon([(6, 6), (10, 6), (8, 8)], fill=black)
    # Keep lines together: three lines held by a bracket.
    y = 10
    d.line((0, y + 1, 0, y + 8), fill=black)
    d.line((0, y + 1, 1, y + 1), fill=black)
    d.line((0, y + 8, 1, y + 8), fill=black)
    for row in (2, 5, 8):
        d.line((3, y + row - 1, 11, y + row - 1), fill=black)
    # Page break before: a dotted break line over the top of a new page.
    y = 20
    for x in range(0, 12, 2):
        d.point((x, y + 1), fill=black)
    d.line((2, y + 4, 7, y + 4), fill=black)
    d.line((2, y + 4, 2, y + 9), fill=black)
    d.line((9, y + 6, 9, y + 9), fill=black)
    d.line((7, y + 4, 9, y + 6), fill=black)
    d.line((7, y + 4, 7, y + 6), fill=black)
    d.line((7, y + 6, 9, y + 6), fill=black)
    img.save(os.path.join(BITMAP, "PARFMTATRS.bmp"))


def main():
    os.makedirs(JPEG, exist_ok=True)
    sound_strip()
    tip_bulb()
    about_picture()
    reminder_logo()
    connecting()
    pc()
    flash_drive()
    down_arrow()
    status_icons()
    spellcheck_strip()
    paragraph_attribute_icons()
    drive("FIXEDDRIVE", False)
    drive("REMOVABLEDRIVE", True)


if __name__ == "__main__":
    main()
