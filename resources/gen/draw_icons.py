#!/usr/bin/python3
"""Draws Tavrin's icons, toolbar bitmaps and drag cursors.

Everything here is drawn from code: shapes are described on a 16 x 16 unit
grid and sampled at the centre of every pixel of the target size, so one
description gives the 16, 20, 24 and 32 pixel versions.  Numbers come from a
small bitmap font defined below.  Only the standard library is used and the
output is byte-for-byte the same on every run.

Usage: draw_icons.py OUTDIR [--preview FILE.png]

Writes into OUTDIR:
  icon_101.ico                 program icon (16, 32, 48)
  icon_2052.ico                the program icon while alarm windows are open
  icon_130.ico ... icon_160.ico  day-of-month icons (16, 20, 24, 32)
  icon_700.ico ... icon_850.ico  the same in red, green, blue and yellow
  toolbar_<id>.bmp             toolbar strips: image (24-bit), mask (1-bit),
                               disabled image (24-bit), 18 glyphs each
  cursor_426.cur ... 428       drag cursors: move, copy, no-drop
  icon_2061.ico ... 2064       the alarm list's row icons by event type
                               (2060 + type: Birthday, Anniversary, Scheduled,
                               Holiday; 16 and 32 pixels)
  icon_105.ico, 113, 107, 106  the event list's row icons by event type
                               (Birthday, Anniversary, Scheduled, Holiday;
                               the same pictures, 16 and 32 pixels)
  bitmap_2070.bmp              the alarm list's four check-box images in one
                               64 x 16 strip (unacknowledged, acknowledged;
                               upcoming, then overdue) on the mask colour
  bitmap_2071.bmp              the two 8 x 8 header arrows (ascending,
                               descending) in one 16 x 8 strip on the mask colour
  images.rc                    resource statements for all of the above

With --preview the script also paints everything into one PNG.  The picture
in docs/resources-preview.png must stay current (the generator check
compares it); after changing a drawing run
  /usr/bin/python3 resources/gen/draw_icons.py /tmp/icons --preview docs/resources-preview.png
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------- constants

TOOLBAR_SIZES = (16, 20, 24, 32)
# Bitmap ids per button size: image, mask, disabled image.
TOOLBAR_IDS = {16: (429, 430, 431), 20: (1447, 1448, 1449),
               24: (1450, 1451, 1452), 32: (1453, 1454, 1455)}
# Glyph order of the strips; the index is the toolbar image index.
GLYPH_NAMES = ("Add", "Edit", "Delete", "List", "Day", "Week", "Month",
               "Year", "Today", "Find", "Hide", "Filter", "Print", "Alarms",
               "Options", "Backup", "Help", "Properties")

DAY_ICON_SIZES = (16, 20, 24, 32)
DAY_ICON_BASE = 129             # icon id = 129 + day of month
COLOUR_ICON_BASE = 699          # icon id = 699 + 40 * colour + day
PROGRAM_ICON_ID = 101
ALARM_PROGRAM_ICON_ID = 2052
PROGRAM_ICON_SIZES = (16, 32, 48)
CURSOR_IDS = {"move": 426, "copy": 427, "nodrop": 428}
# The alarm list: row icons (2060 + event type), check-box strip, header arrows.
TYPE_ICON_BASE = 2060
TYPE_NAMES = ("Birthday", "Anniversary", "Scheduled", "Holiday")
TYPE_ICON_SIZES = (16, 32)
# The event list's row icons, in type order (Birthday, Anniversary, Scheduled, Holiday).
LIST_TYPE_ICON_IDS = (105, 113, 107, 106)
CHECKBOX_STRIP_ID = 2070
HEADER_ARROWS_ID = 2071
# Pixels of this colour are transparent when the program loads the strips.
MASK_COLOUR = (255, 0, 255)

# Header colour of the plain day icons and of the four alarm colours
# (colour index 0 red, 1 green, 2 blue, 3 yellow).
DAY_HEADER = (64, 84, 112)
ALARM_COLOURS = ((208, 40, 40), (36, 150, 60), (40, 96, 216), (236, 196, 24))

BLACK = (0, 0, 0)
INK = (36, 36, 40)
WHITE = (255, 255, 255)
PAPER = (250, 250, 246)
GREY = (150, 150, 156)
LIGHT = (208, 208, 214)
RED = (204, 36, 36)
GREEN = (32, 148, 56)
BLUE = (36, 92, 200)
SKY = (170, 210, 240)
YELLOW = (244, 200, 40)
ORANGE = (200, 120, 20)
BROWN = (110, 70, 30)

# ---------------------------------------------------------------- font

# 3 x 5 and 5 x 7 glyphs, one string per row, '#' = ink.
FONT_3X5 = {
    "0": ("###", "#.#", "#.#", "#.#", "###"),
    "1": (".#.", "##.", ".#.", ".#.", "###"),
    "2": ("###", "..#", "###", "#..", "###"),
    "3": ("###", "..#", ".##", "..#", "###"),
    "4": ("#.#", "#.#", "###", "..#", "..#"),
    "5": ("###", "#..", "###", "..#", "###"),
    "6": ("###", "#..", "###", "#.#", "###"),
    "7": ("###", "..#", "..#", ".#.", ".#."),
    "8": ("###", "#.#", "###", "#.#", "###"),
    "9": ("###", "#.#", "###", "..#", "###"),
    "?": ("###", "..#", ".##", "...", ".#."),
    "i": (".#.", "...", "##.", ".#.", "###"),
}
FONT_5X7 = {
    "0": (".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."),
    "1": ("..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."),
    "2": (".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"),
    "3": ("#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."),
    "4": ("...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."),
    "5": ("#####", "#....", "####.", "....#", "....#", "#...#", ".###."),
    "6": ("..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."),
    "7": ("#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."),
    "8": (".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."),
    "9": (".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."),
    "?": (".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."),
    "i": ("..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."),
}
FONTS = (FONT_5X7, FONT_3X5)


def text_extent(font, scale, text):
    w = len(next(iter(font.values()))[0])
    h = len(next(iter(font.values())))
    n = len(text)
    return n * w * scale + (n - 1) * letter_gap(scale), h * scale


def letter_gap(scale):
    return max(1, scale // 2)


def choose_font(text, box_w, box_h, max_scale=8):
    """The tallest font and integer scale whose text fits the box."""
    best = None
    for scale in range(1, max_scale + 1):
        for font in FONTS:
            if font is FONT_3X5 and scale > 3:
                continue        # the small font only for small pictures
            w, h = text_extent(font, scale, text)
            if w <= box_w and h <= box_h and (best is None or h > best[2]):
                best = (font, scale, h)
    if best is None:
        return FONT_3X5, 1
    return best[0], best[1]


# ---------------------------------------------------------------- canvas

class Canvas:
    """An RGBA picture; None is a transparent pixel."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[None] * w for _ in range(h)]

    def set(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = colour

    def get(self, x, y):
        return self.px[y][x]

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                c = other.px[y][x]
                if c is not None:
                    self.set(ox + x, oy + y, c)


class Pen:
    """Draws shapes given in 16-unit coordinates onto a square canvas."""

    def __init__(self, canvas, units=16.0):
        self.c = canvas
        self.k = canvas.w / units

    def unit(self, v):
        return int(round(v * self.k))

    def cover(self, inside):
        """Pixels whose centre lies inside the shape (a set of (x, y))."""
        k = self.k
        pts = set()
        for y in range(self.c.h):
            uy = (y + 0.5) / k
            for x in range(self.c.w):
                if inside((x + 0.5) / k, uy):
                    pts.add((x, y))
        return pts

    def shape(self, inside, fill, outline=None, width=None):
        """Fills a shape and draws its border pixels in the outline colour.

        The border is `width` pixels deep (by default 1 pixel per 16 of
        size, so the 32-pixel images get a 2-pixel outline)."""
        pts = self.cover(inside)
        for (x, y) in pts:
            self.c.set(x, y, fill)
        if outline is not None:
            depth = width if width is not None else max(1, self.c.w // 16)
            border = set()
            core = pts
            for _ in range(depth):
                edge = {(x, y) for (x, y) in core
                        if (x - 1, y) not in core or (x + 1, y) not in core
                        or (x, y - 1) not in core or (x, y + 1) not in core}
                border |= edge
                core = core - edge
            for (x, y) in border:
                self.c.set(x, y, outline)
        return pts

    def text(self, text, box, colour, max_scale=8, fit=None):
        """Bitmap text centred in a box given in units; the font size is the
        largest that fits `fit` (by default the text itself)."""
        x0, y0 = self.unit(box[0]), self.unit(box[1])
        x1, y1 = self.unit(box[2]), self.unit(box[3])
        font, scale = choose_font(fit or text, x1 - x0, y1 - y0, max_scale)
        tw, th = text_extent(font, scale, text)
        ox = x0 + (x1 - x0 - tw) // 2
        oy = y0 + (y1 - y0 - th) // 2
        gw = len(next(iter(font.values()))[0])
        for ch in text:
            rows = font[ch]
            for r, row in enumerate(rows):
                for col, bit in enumerate(row):
                    if bit == "#":
                        for dy in range(scale):
                            for dx in range(scale):
                                self.c.set(ox + col * scale + dx,
                                           oy + r * scale + dy, colour)
            ox += gw * scale + letter_gap(scale)


# Shape predicates in unit space.

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in < (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def segment(x0, y0, x1, y1, w):
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy

    def inside(x, y):
        t = 0.0 if ll == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / ll))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= (w / 2.0) ** 2
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            if (ay > y) != (by > y):
                cx = ax + (y - ay) * (bx - ax) / (by - ay)
                if x < cx:
                    hit = not hit
        return hit
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


# ---------------------------------------------------------------- pictures

def draw_page(p, box, header, header_units):
    """A calendar page: white sheet, coloured header band, dark border."""
    x0, y0, x1, y1 = box
    p.shape(rect(x0, y0, x1, y1), PAPER, INK)
    inner = max(1, p.c.w // 16) / p.k     # one border width in units
    p.shape(rect(x0 + inner, y0 + inner, x1 - inner, y0 + header_units), header)


def glyph(index, size):
    c = Canvas(size, size)
    p = Pen(c)
    name = GLYPH_NAMES[index]
    if name == "Add":
        p.shape(union(rect(6, 1.5, 10, 14.5), rect(1.5, 6, 14.5, 10)), GREEN, INK)
    elif name == "Edit":
        p.shape(polygon([(1.5, 14.5), (2.5, 10.5), (11, 2), (14, 5), (5.5, 13.5)]), YELLOW, INK)
        p.shape(polygon([(1.5, 14.5), (2.5, 10.5), (5.5, 13.5)]), INK)
        p.shape(polygon([(11, 2), (12.5, 0.5), (15.5, 3.5), (14, 5)]), RED, INK)
    elif name == "Delete":
        p.shape(union(segment(3, 3, 13, 13, 3.2), segment(13, 3, 3, 13, 3.2)), RED, (120, 10, 10))
    elif name == "List":
        for y in (2.5, 6, 9.5, 13):
            p.shape(rect(1.5, y - 1.25, 4, y + 1.25), BLUE)
            p.shape(rect(5.5, y - 0.6, 14.5, y + 0.6), INK)
    elif name in ("Day", "Week"):
        draw_page(p, (1.5, 1.5, 14.5, 15), BLUE, 5)
        p.text("1" if name == "Day" else "7", (3, 5.5, 13, 14), INK, max_scale=2)
    elif name == "Month":
        draw_page(p, (1, 1.5, 15, 15), BLUE, 5)
        lines = [rect(1, 9, 15, 10), rect(5.5, 5, 6.5, 15), rect(9.5, 5, 10.5, 15)]
        if size >= 24:
            lines = [rect(1, 8.2, 15, 8.8), rect(1, 11.4, 15, 12.0),
                     rect(4.2, 5, 4.8, 15), rect(7.7, 5, 8.3, 15),
                     rect(11.2, 5, 11.8, 15)]
        p.shape(union(*lines), INK)
    elif name == "Year":
        # twelve month squares, 4 x 3, placed in whole pixels so that the
        # gaps survive at every size
        cell = size // 4
        gap = max(1, size // 16)
        top = (size - 3 * cell) // 2
        for row in range(3):
            for col in range(4):
                colour = RED if (row, col) == (1, 2) else BLUE
                for y in range(top + row * cell, top + (row + 1) * cell - gap):
                    for x in range(col * cell + gap // 2, (col + 1) * cell - gap + gap // 2):
                        c.set(x, y, colour)
    elif name == "Today":
        pts = []
        for i in range(10):
            r = 7.2 if i % 2 == 0 else 3.0
            a = -math.pi / 2 + i * math.pi / 5
            pts.append((8 + r * math.cos(a), 8.6 + r * math.sin(a)))
        p.shape(polygon(pts), YELLOW, ORANGE)
    elif name == "Find":
        p.shape(segment(9.5, 9.5, 14, 14, 3), BROWN)
        p.shape(disc(6.5, 6.5, 5), SKY, INK, width=max(1, int(round(1.4 * p.k))))
    elif name == "Hide":
        p.shape(polygon([(6, 1.5), (10, 1.5), (10, 6.5), (13.5, 6.5), (8, 12),
                         (2.5, 6.5), (6, 6.5)]), BLUE, INK)
        p.shape(rect(1.5, 12.5, 14.5, 15), GREY, INK)
    elif name == "Filter":
        p.shape(polygon([(1, 2), (15, 2), (9.5, 8.5), (9.5, 14.5), (6.5, 12.5),
                         (6.5, 8.5)]), BLUE, INK)
    elif name == "Print":
        p.shape(rect(4, 1, 12, 7), PAPER, INK)
        p.shape(rect(1, 6, 15, 12.5), LIGHT, INK)
        p.shape(rect(4, 10, 12, 15.5), PAPER, INK)
        p.shape(rect(12, 7.5, 13.5, 9), GREEN)
    elif name == "Alarms":
        p.shape(disc(8, 13, 2), INK)
        p.shape(union(disc(8, 6.5, 4.5), rect(3.5, 6.5, 12.5, 11),
                      polygon([(3.5, 10), (12.5, 10), (14.5, 12.5), (1.5, 12.5)])),
                YELLOW, ORANGE)
        p.shape(disc(8, 1.6, 1.1), ORANGE)
    elif name == "Options":
        pts = []
        teeth = 8
        for i in range(teeth * 4):
            a = 2 * math.pi * i / (teeth * 4)
            r = 7.3 if (i % 4) in (0, 1) else 5.2
            pts.append((8 + r * math.cos(a + 0.2), 8 + r * math.sin(a + 0.2)))
        p.shape(minus(polygon(pts), disc(8, 8, 2.2)), GREY, INK)
    elif name == "Backup":
        p.shape(polygon([(1.5, 1.5), (12.5, 1.5), (14.5, 3.5), (14.5, 14.5),
                         (1.5, 14.5)]), BLUE, INK)
        p.shape(rect(4.5, 1.5, 11.5, 6), LIGHT, INK)
        p.shape(rect(8.5, 2.5, 10, 5), INK)
        p.shape(rect(3.5, 8.5, 12.5, 14.5), PAPER, INK)
    elif name == "Help":
        p.shape(disc(8, 8, 7.3), BLUE, INK)
        p.text("?", (3.5, 3, 12.5, 13.5), WHITE)
    elif name == "Properties":
        p.shape(polygon([(2.5, 1), (10, 1), (13.5, 4.5), (13.5, 15), (2.5, 15)]), PAPER, INK)
        p.shape(polygon([(10, 1), (13.5, 4.5), (10, 4.5)]), LIGHT, INK)
        p.text("i", (4, 4.5, 12, 14), BLUE)
    return c


def day_icon(day, size, header):
    c = Canvas(size, size)
    p = Pen(c)
    hu = 4.5
    draw_page(p, (0, 0.5, 16, 16), header, hu)
    # two binder rings across the header
    if size >= 20:
        for x in (4.5, 11.5):
            p.shape(rect(x - 0.5, 0, x + 0.5, 2.5), INK)
    # every day in the same size: the one that fits the widest number
    p.text(str(day), (1, hu, 15, 15), INK, fit="88")
    return c


def program_icon(size, ringing=False):
    """The program icon; ringing: the variant shown while alarms are open
    (yellow header, red bell)."""
    c = Canvas(size, size)
    p = Pen(c)
    draw_page(p, (0.5, 1, 15.5, 15.5), YELLOW if ringing else RED, 5)
    grid = []
    for row in range(3):
        for col in range(4):
            x = 2 + col * 3.1
            y = 6.3 + row * 3
            grid.append(rect(x, y, x + 2.2, y + 2.1))
    p.shape(union(*grid), LIGHT)
    # a small bell over the lower right corner
    p.shape(union(disc(11.5, 10.5, 2.6), rect(8.9, 10.5, 14.1, 13),
                  polygon([(8.9, 12.5), (14.1, 12.5), (15.5, 14.2), (7.5, 14.2)])),
            RED if ringing else YELLOW, ORANGE)
    p.shape(disc(11.5, 15, 0.9), INK)
    return c


def type_icon(kind, size):
    """The alarm list's row icon of an event type."""
    c = Canvas(size, size)
    p = Pen(c)
    if kind == "Birthday":
        # a cake with a candle
        p.shape(rect(2, 8, 14, 14.5), (240, 150, 180), INK)
        p.shape(rect(2, 10.5, 14, 12), WHITE)
        p.shape(rect(7.2, 3.5, 8.8, 8), SKY, INK, width=1)
        p.shape(disc(8, 2.2, 1.3), ORANGE)
    elif kind == "Anniversary":
        # two rings
        p.shape(ring(5.8, 9, 4.4, 2.8), YELLOW, ORANGE, width=1)
        p.shape(ring(10.2, 9, 4.4, 2.8), YELLOW, ORANGE, width=1)
    elif kind == "Scheduled":
        # a clock
        p.shape(disc(8, 8, 6.8), WHITE, INK)
        p.shape(union(segment(8, 8, 8, 3.5, 1.4), segment(8, 8, 11.2, 9.6, 1.4)), INK)
    else:
        # a flag
        p.shape(rect(3, 1.5, 4.6, 15), BROWN)
        p.shape(polygon([(4.6, 2), (14, 2), (11.5, 5.5), (14, 9), (4.6, 9)]), RED, INK)
    return c


def checkbox(checked, overdue):
    """One 16 x 16 check-box image: a white box for an upcoming item, a
    rose one for an overdue item; a tick when acknowledged."""
    c = Canvas(16, 16)
    p = Pen(c)
    p.shape(rect(2, 2, 14, 14), (250, 206, 206) if overdue else WHITE, INK, width=1)
    if checked:
        p.shape(union(segment(4.5, 8.2, 7, 11, 2), segment(7, 11, 12, 4.5, 2)),
                RED if overdue else GREEN)
    return c


def checkbox_strip():
    strip = Canvas(64, 16)
    for i, (checked, overdue) in enumerate(((False, False), (True, False),
                                            (False, True), (True, True))):
        strip.blit(checkbox(checked, overdue), 16 * i, 0)
    return strip


def header_arrows():
    """Ascending (point up) and descending (point down) arrows, 8 x 8 each."""
    strip = Canvas(16, 8)
    for i, points in enumerate(([(4, 1.5), (7.5, 6.5), (0.5, 6.5)],
                                [(0.5, 1.5), (7.5, 1.5), (4, 6.5)])):
        c = Canvas(8, 8)
        Pen(c, units=8).shape(polygon(points), GREY)
        strip.blit(c, 8 * i, 0)
    return strip


ARROW = [(0, 0), (0, 17), (4.2, 13), (7, 19.5), (9.6, 18.4), (6.8, 12), (12, 12)]


def cursor(kind):
    c = Canvas(32, 32)
    p = Pen(c, units=32)
    if kind == "nodrop":
        p.shape(ring(16, 16, 9, 6), RED, INK, width=1)
        p.shape(minus(segment(10, 22, 22, 10, 3), minus(disc(16, 16, 9), disc(16, 16, 6.5))), RED)
        p.shape(polygon(ARROW), WHITE, BLACK, width=1)
        return c
    p.shape(polygon(ARROW), WHITE, BLACK, width=1)
    # dotted box of the item being dragged
    for x in range(12, 25):
        for y in (20, 28):
            if x % 2 == 0:
                c.set(x, y, BLACK)
    for y in range(20, 29):
        for x in (12, 24):
            if y % 2 == 0:
                c.set(x, y, BLACK)
    if kind == "copy":
        p.shape(rect(20, 14, 29, 23), WHITE, BLACK, width=1)
        p.shape(union(rect(24, 15.5, 25, 21.5), rect(21.5, 18, 27.5, 19)), BLACK)
    return c


# ---------------------------------------------------------------- writers

def dib_rows_32(canvas):
    """32-bit BGRA rows, bottom-up, plus the 1-bit AND mask (1 = clear)."""
    xor = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        for x in range(canvas.w):
            c = canvas.get(x, y)
            xor += bytes((0, 0, 0, 0)) if c is None else bytes((c[2], c[1], c[0], 255))
    mask_stride = ((canvas.w + 31) // 32) * 4
    andm = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(canvas.w):
            if canvas.get(x, y) is None:
                row[x // 8] |= 0x80 >> (x % 8)
        andm += row
    return bytes(xor), bytes(andm)


def icon_file(canvases, hotspots=None):
    """An .ico (or .cur when hotspots are given) holding 32-bit images."""
    kind = 2 if hotspots else 1
    head = struct.pack("<HHH", 0, kind, len(canvases))
    entries = b""
    images = b""
    offset = 6 + 16 * len(canvases)
    for i, cv in enumerate(canvases):
        xor, andm = dib_rows_32(cv)
        bih = struct.pack("<IiiHHIIiiII", 40, cv.w, cv.h * 2, 1, 32, 0,
                          len(xor) + len(andm), 0, 0, 0, 0)
        data = bih + xor + andm
        if hotspots:
            f1, f2 = hotspots[i]
        else:
            f1, f2 = 1, 32
        entries += struct.pack("<BBBBHHII", cv.w % 256, cv.h % 256, 0, 0, f1, f2,
                               len(data), offset)
        images += data
        offset += len(data)
    return head + entries + images


def bmp24(canvas, background=BLACK):
    stride = (canvas.w * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        row = bytearray()
        for x in range(canvas.w):
            c = canvas.get(x, y)
            if c is None:
                c = background
            row += bytes((c[2], c[1], c[0]))
        row += bytes(stride - len(row))
        pixels += row
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 24, 0,
                       len(pixels), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 54)
    return head + info + bytes(pixels)


def bmp_mask(canvas):
    """Monochrome mask: white (1) where the picture is transparent."""
    stride = ((canvas.w + 31) // 32) * 4
    pixels = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(canvas.w):
            if canvas.get(x, y) is None:
                row[x // 8] |= 0x80 >> (x % 8)
        pixels += row
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 1, 0,
                       len(pixels), 2835, 2835, 2, 2)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    off = 14 + 40 + len(palette)
    head = struct.pack("<2sIHHI", b"BM", off + len(pixels), 0, 0, off)
    return head + info + palette + bytes(pixels)


def disabled(canvas):
    """The greyed look of a disabled button: same shape, flat greys."""
    out = Canvas(canvas.w, canvas.h)
    for y in range(canvas.h):
        for x in range(canvas.w):
            c = canvas.get(x, y)
            if c is not None:
                lum = (299 * c[0] + 587 * c[1] + 114 * c[2]) // 1000
                g = 112 + lum * 100 // 255
                out.set(x, y, (g, g, g))
    return out


def png_file(canvas, background):
    raw = bytearray()
    for y in range(canvas.h):
        raw.append(0)
        for x in range(canvas.w):
            c = canvas.get(x, y)
            raw += bytes(c if c is not None else background)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    ihdr = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def write(path, data):
    """Replaces a file whole, so a build never sees half of one."""
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


# ---------------------------------------------------------------- assembly

def toolbar_strip(size):
    strip = Canvas(size * len(GLYPH_NAMES), size)
    for i in range(len(GLYPH_NAMES)):
        strip.blit(glyph(i, size), i * size, 0)
    return strip


def day_icon_ids():
    """(icon id, day, header colour) of every day-of-month icon."""
    out = [(DAY_ICON_BASE + d, d, DAY_HEADER) for d in range(1, 32)]
    for colour, rgb in enumerate(ALARM_COLOURS):
        out += [(COLOUR_ICON_BASE + 40 * colour + d, d, rgb) for d in range(1, 32)]
    return out


def scaled(canvas, factor):
    out = Canvas(canvas.w * factor, canvas.h * factor)
    for y in range(out.h):
        for x in range(out.w):
            out.px[y][x] = canvas.px[y // factor][x // factor]
    return out


def preview(strips, day_sample, colour_sample, prog, cursors, alarm_list):
    """One picture of everything: strips (normal and disabled) at double size,
    the day icons, the colour variants, the program icon and the cursors, and
    the alarm list's images at double size."""
    bg = (212, 208, 200)
    blocks = []
    for size in TOOLBAR_SIZES:
        img, dis = strips[size]
        blocks.append([scaled(img, 2)])
        blocks.append([scaled(dis, 2)])
    blocks.append(day_sample)
    blocks.extend(colour_sample)
    blocks.append(prog + cursors)
    blocks.append(alarm_list)
    gap = 4
    width = max(sum(c.w + gap for c in row) for row in blocks) + gap
    height = sum(max(c.h for c in row) + gap for row in blocks) + gap
    out = Canvas(width, height)
    for y in range(height):
        for x in range(width):
            out.px[y][x] = bg
    y = gap
    for row in blocks:
        x = gap
        for c in row:
            out.blit(c, x, y)
            x += c.w + gap
        y += max(c.h for c in row) + gap
    return png_file(out, bg)


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    outdir = argv[1]
    preview_path = None
    if len(argv) == 4 and argv[2] == "--preview":
        preview_path = argv[3]
    elif len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(outdir, exist_ok=True)
    rc = ["// Generated by draw_icons.py: icons, toolbar bitmaps and cursors.", ""]

    write(os.path.join(outdir, "icon_%d.ico" % PROGRAM_ICON_ID),
          icon_file([program_icon(s) for s in PROGRAM_ICON_SIZES]))
    rc.append('%d ICON "icon_%d.ico"' % (PROGRAM_ICON_ID, PROGRAM_ICON_ID))
    write(os.path.join(outdir, "icon_%d.ico" % ALARM_PROGRAM_ICON_ID),
          icon_file([program_icon(s, True) for s in PROGRAM_ICON_SIZES]))
    rc.append('%d ICON "icon_%d.ico"' % (ALARM_PROGRAM_ICON_ID, ALARM_PROGRAM_ICON_ID))

    for icon_id, day, header in day_icon_ids():
        write(os.path.join(outdir, "icon_%d.ico" % icon_id),
              icon_file([day_icon(day, s, header) for s in DAY_ICON_SIZES]))
        rc.append('%d ICON "icon_%d.ico"' % (icon_id, icon_id))

    strips = {}
    for size in TOOLBAR_SIZES:
        img = toolbar_strip(size)
        dis = disabled(img)
        strips[size] = (img, dis)
        ids = TOOLBAR_IDS[size]
        for rid, data in zip(ids, (bmp24(img), bmp_mask(img), bmp24(dis))):
            write(os.path.join(outdir, "toolbar_%d.bmp" % rid), data)
            rc.append('%d BITMAP "toolbar_%d.bmp"' % (rid, rid))

    cursors = []
    for kind in ("move", "copy", "nodrop"):
        cid = CURSOR_IDS[kind]
        cv = cursor(kind)
        cursors.append(cv)
        write(os.path.join(outdir, "cursor_%d.cur" % cid), icon_file([cv], [(0, 0)]))
        rc.append('%d CURSOR "cursor_%d.cur"' % (cid, cid))

    types = []
    for t, name in enumerate(TYPE_NAMES, start=1):
        rid = TYPE_ICON_BASE + t
        pictures = [type_icon(name, s) for s in TYPE_ICON_SIZES]
        types.append(pictures[0])
        write(os.path.join(outdir, "icon_%d.ico" % rid), icon_file(pictures))
        rc.append('%d ICON "icon_%d.ico"' % (rid, rid))
        rid = LIST_TYPE_ICON_IDS[t - 1]
        write(os.path.join(outdir, "icon_%d.ico" % rid), icon_file(pictures))
        rc.append('%d ICON "icon_%d.ico"' % (rid, rid))
    boxes = checkbox_strip()
    arrows = header_arrows()
    for rid, cv in ((CHECKBOX_STRIP_ID, boxes), (HEADER_ARROWS_ID, arrows)):
        write(os.path.join(outdir, "bitmap_%d.bmp" % rid), bmp24(cv, MASK_COLOUR))
        rc.append('%d BITMAP "bitmap_%d.bmp"' % (rid, rid))

    write(os.path.join(outdir, "images.rc"), ("\n".join(rc) + "\n").encode("ascii"))

    if preview_path:
        day_sample = [day_icon(d, 32, DAY_HEADER) for d in range(1, 32)]
        colour_sample = [[day_icon(d, s, rgb) for s in DAY_ICON_SIZES for d in (1, 9, 10, 28, 31)]
                         for rgb in ALARM_COLOURS]
        prog = [program_icon(s) for s in PROGRAM_ICON_SIZES]
        alarm_list = [scaled(cv, 2) for cv in types + [boxes, arrows]]
        write(preview_path, preview(strips, day_sample, colour_sample, prog, cursors, alarm_list))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
