#!/usr/bin/env python3
"""Draw FRIMA's pictures and write them as Windows BMP and ICO files.

Everything here is drawn from scratch and the output is fully deterministic:
running the script twice gives byte-identical files.

Outputs (paths relative to the repository root):
  resources/flake1.bmp .. flake4.bmp   1 bit per pixel ice crystals
  resources/plow.bmp                   4 bits per pixel snow plow
  resources/frima.ico                  32 x 32, 16 colour program icon
  resources/system/*.ico               32 x 32, 16 colour message box icons
  docs/pictures/*.png                  previews (1:1, enlarged, contact sheet)

After writing, the files are read back and their headers, palettes and
sizes checked.

Usage: python3 tools/draw_pictures.py [--no-previews]
"""

import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RES = os.path.join(ROOT, "resources")
DOCS = os.path.join(ROOT, "docs", "pictures")

# The standard 16-colour palette, in index order.
PALETTE16 = [
    (0, 0, 0),        # 0 black
    (128, 0, 0),      # 1 dark red
    (0, 128, 0),      # 2 dark green
    (128, 128, 0),    # 3 olive
    (0, 0, 128),      # 4 dark blue
    (128, 0, 128),    # 5 purple
    (0, 128, 128),    # 6 teal
    (192, 192, 192),  # 7 light grey
    (128, 128, 128),  # 8 dark grey
    (255, 0, 0),      # 9 red
    (0, 255, 0),      # 10 green
    (255, 255, 0),    # 11 yellow
    (0, 0, 255),      # 12 blue
    (255, 0, 255),    # 13 magenta
    (0, 255, 255),    # 14 cyan
    (255, 255, 255),  # 15 white
]
BLACK, DRED, DGREEN, OLIVE, DBLUE, PURPLE, TEAL, LGREY = range(8)
DGREY, RED, GREEN, YELLOW, BLUE, MAGENTA, CYAN, WHITE = range(8, 16)

PALETTE2 = [(0, 0, 0), (255, 255, 255)]

# Characters used in the ASCII-art rows of the 16-colour pictures.
# '.' is background (black, or transparent in icons).
ART_CHARS = {
    ".": BLACK, "k": BLACK, "r": DRED, "g": DGREEN, "o": OLIVE,
    "b": DBLUE, "p": PURPLE, "t": TEAL, "l": LGREY, "d": DGREY,
    "R": RED, "G": GREEN, "Y": YELLOW, "B": BLUE, "M": MAGENTA,
    "C": CYAN, "W": WHITE,
}


# ---------------------------------------------------------------------------
# Canvas and drawing primitives
# ---------------------------------------------------------------------------

class Canvas:
    """A rectangle of palette indices; (0, 0) is the top left pixel."""

    def __init__(self, width, height, fill=0):
        self.width = width
        self.height = height
        self.px = [[fill] * width for _ in range(height)]

    def get(self, x, y):
        if 0 <= x < self.width and 0 <= y < self.height:
            return self.px[y][x]
        return None

    def set(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = c

    def hline(self, x0, x1, y, c):
        for x in range(min(x0, x1), max(x0, x1) + 1):
            self.set(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(min(y0, y1), max(y0, y1) + 1):
            self.set(x, y, c)

    def rect(self, x0, y0, x1, y1, c):
        """Filled rectangle, both corners inclusive."""
        for y in range(y0, y1 + 1):
            self.hline(x0, x1, y, c)

    def frame(self, x0, y0, x1, y1, c):
        """Rectangle outline, both corners inclusive."""
        self.hline(x0, x1, y0, c)
        self.hline(x0, x1, y1, c)
        self.vline(x0, y0, y1, c)
        self.vline(x1, y0, y1, c)

    def line(self, x0, y0, x1, y1, c, solid=False):
        """A 1 pixel line between two (possibly fractional) points.

        Steps one pixel at a time along the major axis and rounds the minor
        coordinate.  A solid line also fills the corner at each step, so
        that its pixels touch by their sides, not only by their corners."""
        dx, dy = x1 - x0, y1 - y0
        if abs(dx) >= abs(dy):
            xa, xb = (x0, x1) if x0 <= x1 else (x1, x0)
            ya = y0 if x0 <= x1 else y1
            slope = dy / dx if dx else 0.0
            prev = None
            for x in range(rnd(xa), rnd(xb) + 1):
                y = rnd(ya + (x - xa) * slope)
                if solid and prev is not None and prev != y:
                    self.set(x, prev, c)
                self.set(x, y, c)
                prev = y
        else:
            ya, yb = (y0, y1) if y0 <= y1 else (y1, y0)
            xa = x0 if y0 <= y1 else x1
            slope = dx / dy
            prev = None
            for y in range(rnd(ya), rnd(yb) + 1):
                x = rnd(xa + (y - ya) * slope)
                if solid and prev is not None and prev != x:
                    self.set(prev, y, c)
                self.set(x, y, c)
                prev = x

    def polygon(self, pts, c):
        """Filled polygon (even-odd rule, sampled at pixel centres)."""
        ys = [p[1] for p in pts]
        for y in range(max(0, math.floor(min(ys))),
                       min(self.height, math.ceil(max(ys)) + 1)):
            yc = y + 0.5
            xs = []
            for i in range(len(pts)):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % len(pts)]
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(math.ceil(xs[i] - 0.5),
                               math.floor(xs[i + 1] - 0.5) + 1):
                    self.set(x, y, c)

    def disc(self, cx, cy, r, c):
        """Filled circle sampled at pixel centres; (cx, cy) may be fractional."""
        for y in range(math.floor(cy - r) - 1, math.ceil(cy + r) + 2):
            for x in range(math.floor(cx - r) - 1, math.ceil(cx + r) + 2):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def ring(self, cx, cy, r_out, r_in, c):
        for y in range(math.floor(cy - r_out) - 1, math.ceil(cy + r_out) + 2):
            for x in range(math.floor(cx - r_out) - 1, math.ceil(cx + r_out) + 2):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if r_in * r_in < d <= r_out * r_out:
                    self.set(x, y, c)

    def blit_art(self, x0, y0, rows, chars=ART_CHARS, skip="."):
        """Copy ASCII-art rows onto the canvas; `skip` characters are left
        untouched."""
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch not in skip:
                    self.set(x0 + i, y0 + j, chars[ch])


def rnd(v):
    """Round half up, the same way for every coordinate."""
    return math.floor(v + 0.5 + 1e-9)


# ---------------------------------------------------------------------------
# Ice crystals (1 bit per pixel)
# ---------------------------------------------------------------------------
#
# A crystal is described by the segments of ONE arm, given in the arm's own
# frame: t runs from the centre outwards along the arm, s across it.  The
# arm is repeated at 60 degree steps, the first arm pointing straight up so
# that the two vertical arms use the extra height of the images.  After
# drawing, the top right quarter is mirrored into the other three, so the
# finished picture is exactly symmetric left/right and top/bottom.

def crystal(width, height, cx, cy, arm_segments, centre=None, solid=1):
    """Draw a crystal; the first `solid` segments of the arm are drawn as
    solid lines (see Canvas.line), the rest as plain 1 pixel lines."""
    cv = Canvas(width, height)
    for k in range(6):
        a = math.radians(90 + 60 * k)
        ux, uy = math.cos(a), -math.sin(a)     # along the arm (screen coords)
        vx, vy = -uy, ux                       # across the arm

        def pt(t, s):
            return cx + t * ux + s * vx, cy + t * uy + s * vy

        for i, (t0, s0, t1, s1) in enumerate(arm_segments):
            for sign in (1, -1):               # each arm is symmetric too
                xa, ya = pt(t0, sign * s0)
                xb, yb = pt(t1, sign * s1)
                cv.line(xa, ya, xb, yb, 1, solid=i < solid)
    if centre:
        centre(cv)
    mirror_quarters(cv, cx, cy)
    check_margin(cv)
    return cv


def mirror_quarters(cv, cx, cy):
    """Copy the top right quarter (x >= cx, y <= cy) into the other three."""
    for y in range(0, cy + 1):
        for x in range(cx, cv.width):
            v = cv.px[y][x]
            for (mx, my) in ((x, y), (2 * cx - x, y), (x, 2 * cy - y),
                             (2 * cx - x, 2 * cy - y)):
                if 0 <= mx < cv.width and 0 <= my < cv.height:
                    cv.px[my][mx] = v


def check_margin(cv):
    for y in range(cv.height):
        for x in range(cv.width):
            if cv.px[y][x] and (x in (0, cv.width - 1) or y in (0, cv.height - 1)):
                raise ValueError("crystal touches the image border")


def hexagon(cv, cx, cy, r, rot=0.0, c=1, solid=True):
    """Outline of a hexagon with corner radius r; rot=0 puts corners on the
    arms (top corner straight up)."""
    pts = []
    for k in range(6):
        a = math.radians(90 + 60 * k + rot)
        pts.append((cx + r * math.cos(a), cy - r * math.sin(a)))
    for i in range(6):
        (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % 6]
        cv.line(xa, ya, xb, yb, c, solid)


def branch(t, length, angle=60):
    """A side branch leaving the arm at distance t, pointing outwards at
    `angle` degrees to the arm, on the +s side (mirrored automatically)."""
    a = math.radians(angle)
    return (t, 0, t + length * math.cos(a), length * math.sin(a))


def on_arm(cx, cy, k, t):
    """The point at distance t from the centre along arm k."""
    a = math.radians(90 + 60 * k)
    return cx + t * math.cos(a), cy - t * math.sin(a)


def flake1():
    """Large fern-like dendrite: long arms with five pairs of side branches,
    longest half way out, round a small open hexagon at the centre."""
    W, H, cx, cy = 56, 59, 27, 29
    arm = [(5.5, 0, 28, 0)]
    for t, ln in ((9, 4), (13, 6.5), (17, 7), (21, 5), (24.5, 3)):
        arm.append(branch(t, ln))
    return crystal(W, H, cx, cy, arm,
                   centre=lambda cv: hexagon(cv, cx, cy, 5.5, solid=False))


def flake2():
    """Large stellar plate: a hexagonal plate with a hexagon inside it at the
    centre; short arms, each with one pair of small branches, carry a
    hexagonal plate at their ends.  All plates share the crystal's
    orientation, as in a real crystal."""
    W, H, cx, cy = 56, 59, 27, 29
    arm = [(8, 0, 17, 0), branch(12, 3.5)]

    def centre(cv):
        hexagon(cv, cx, cy, 9.2, rot=30)
        hexagon(cv, cx, cy, 4.5, rot=30)
        for k in range(6):
            px, py = on_arm(cx, cy, k, 22)       # lands on a pixel centre
            hexagon(cv, px, py, 5.5, solid=False)
    return crystal(W, H, cx, cy, arm, centre)


def flake3():
    """Small star: plain arms meeting at the centre, each with a pair of
    branches two thirds of the way out and a tiny pair near the tip."""
    W, H, cx, cy = 31, 33, 15, 16
    arm = [(0, 0, 15, 0), branch(9, 4.5), branch(13, 2)]
    return crystal(W, H, cx, cy, arm)


def flake4():
    """Small sectored plate: a hexagon outline with ridges from the centre
    to its corners, and little forked spikes beyond the corners."""
    W, H, cx, cy = 31, 33, 15, 16
    arm = [(0, 0, 15, 0), (12.5, 0, 14.5, 2)]
    return crystal(W, H, cx, cy, arm,
                   centre=lambda cv: hexagon(cv, cx, cy, 11))


# ---------------------------------------------------------------------------
# Snow plow (4 bits per pixel, 98 x 66)
# ---------------------------------------------------------------------------

# Snow around the blade, columns 82 to 97 of the plow picture.
PLOW_SPRAY = [          # rows 4 to 18: a plume rising off the lip
    "................",
    "..l.....W.......",
    "......W.....l...",
    ".W..lW..........",
    "...WWl...W...W..",
    "..l.WWW.........",
    ".....WWWl..l....",
    "...W..lWWW...W..",
    ".......WWWWl....",
    ".....l..lWWWW.l.",
    "........WWWWWW..",
    "......W..lWWWWW.",
    ".........WWWWWWW",
    "........lWWWWWW.",
    "................",
]
PLOW_HEAP = [           # rows 48 to 65
    "................",
    "................",
    "................",
    "................",
    "...............W",
    ".............lWW",
    "............WWWW",
    "...........lWlWW",
    "..........WWWWWW",
    "..........lWWWlW",
    ".........lWWWWWW",
    "........WlWWWWWW",
    ".......lWWWWWlWW",
    "......llWWWWWWWW",
    ".....lWWWWlWWWWW",
    "....llWWWWWWWWWW",
    "...lWWWWWWWWWlWW",
    "..lWWWWWWWWWWWWW",
]


def plow():
    """Side view of a red snow-plow truck driving to the right: tandem rear
    axle under a dump body, cab with windows and an amber beacon, hood, and
    a big curved yellow blade at the front throwing up snow."""
    W, H = 98, 66
    cv = Canvas(W, H, BLACK)

    # Chassis rail under everything.
    cv.rect(3, 46, 80, 49, DGREY)
    cv.hline(3, 80, 46, LGREY)

    # Dump body: red box with dark ribs, a light rim and a tail light.
    cv.rect(3, 20, 40, 44, RED)
    cv.hline(2, 41, 19, WHITE)
    cv.hline(2, 41, 20, LGREY)
    cv.hline(3, 40, 44, DRED)
    cv.vline(3, 21, 44, DRED)
    cv.vline(40, 21, 44, DRED)
    for x in (9, 15, 21, 27, 33):
        cv.vline(x, 22, 42, DRED)
    cv.rect(3, 38, 4, 41, YELLOW)              # tail light
    cv.rect(1, 49, 2, 60, DGREY)               # mud flap
    cv.rect(3, 45, 40, 45, DGREY)

    # Exhaust stack between body and cab.
    cv.rect(42, 7, 43, 45, DGREY)
    cv.vline(42, 7, 45, LGREY)
    cv.hline(41, 44, 6, LGREY)

    # Cab with rounded top corners.
    cv.rect(45, 12, 66, 45, RED)
    cv.hline(46, 65, 12, WHITE)
    cv.set(45, 12, BLACK)
    cv.set(66, 12, BLACK)
    cv.vline(45, 13, 45, DRED)
    # Side window in the door, windscreen at the front.
    cv.rect(48, 16, 57, 27, CYAN)
    cv.line(49, 26, 54, 17, WHITE)
    cv.line(51, 26, 56, 17, WHITE)
    cv.polygon([(60, 16), (65.5, 16), (65.5, 28), (60, 28)], CYAN)
    cv.line(61, 26, 64, 18, WHITE)
    cv.hline(48, 57, 27, TEAL)
    cv.hline(60, 65, 27, TEAL)
    # Door outline and handle, step below the door.
    cv.frame(47, 15, 58, 44, DRED)
    cv.rect(55, 30, 57, 30, LGREY)
    cv.rect(47, 42, 58, 43, DGREY)
    # Mirror on an arm at the front of the cab.
    cv.hline(66, 68, 20, DGREY)
    cv.rect(68, 16, 69, 23, LGREY)

    # Amber beacon on the roof, with rays.
    cv.rect(51, 10, 58, 11, DGREY)
    cv.rect(52, 6, 57, 9, YELLOW)
    cv.hline(53, 56, 5, YELLOW)
    cv.vline(53, 6, 8, WHITE)
    cv.rect(52, 9, 57, 9, OLIVE)
    for (x0, y0, x1, y1) in ((54, 1, 55, 2), (48, 6, 49, 6), (60, 6, 61, 6),
                             (49, 2, 50, 3), (59, 2, 60, 3)):
        cv.line(x0, y0, x1, y1, YELLOW)

    # Hood in front of the cab, grille and lamp at its nose.
    cv.polygon([(66.5, 26), (80.5, 28), (80.5, 45.5), (66.5, 45.5)], RED)
    cv.line(67, 26, 80, 28, WHITE)
    cv.rect(78, 31, 80, 41, LGREY)
    for y in (33, 35, 37, 39):
        cv.hline(78, 80, y, DGREY)
    cv.rect(78, 29, 80, 30, YELLOW)
    cv.rect(76, 42, 81, 45, DGREY)             # bumper
    cv.hline(76, 81, 42, LGREY)

    # Wheels: a tandem pair at the back, one under the hood.
    for wx in (13, 33, 68):
        cv.disc(wx, 56, 9.3, DGREY)
        cv.ring(wx, 56, 9.3, 8.1, BLACK)       # tread
        for k in range(8):                     # tread blocks
            a = math.radians(22.5 + 45 * k)
            cv.set(rnd(wx + 8.7 * math.cos(a)), rnd(56 + 8.7 * math.sin(a)),
                   DGREY)
        cv.disc(wx, 56, 5, LGREY)
        cv.ring(wx, 56, 5, 4, DGREY)
        cv.disc(wx, 56, 1.5, DGREY)
        cv.set(wx - 2, 53, WHITE)
        cv.set(wx - 3, 54, WHITE)

    # Push frame and lift arm from the truck's nose to the blade.
    cv.rect(80, 42, 85, 45, DGREY)
    cv.hline(80, 85, 42, LGREY)
    cv.line(80, 34, 86, 39, DGREY, solid=True)

    # Blade: a tall mould board, its face hollow towards the front: seen
    # from the side it is a crescent whose top lip curls forward.
    for y in range(18, 64):
        t = (y - 18) / 45
        if t < 0.5:
            back = 84 + 5 * (1 - t / 0.5) ** 2
        else:
            back = 84 + 1.5 * ((t - 0.5) / 0.5) ** 2
        front = 96 - 3.5 * math.sin(math.pi * t)
        xb, xf = rnd(back), rnd(front)
        cv.hline(xb, xf, y, YELLOW)
        cv.set(xb, y, OLIVE)                   # the blade's back edge
        if 33 <= y <= 57:
            cv.set(xb + 1, y, OLIVE)           # shade on the rounded back
        if y < 31:
            cv.set(xf, y, WHITE)               # light along the lip
        else:
            cv.set(xf, y, OLIVE)               # rim of the hollow face
        if 21 <= y <= 38:
            cv.set(xf - 2, y, WHITE)           # glint in the hollow
        if y in (31, 43, 53):                  # stiffening ribs
            cv.hline(xb + 2, xf - 1, y, OLIVE)
    cv.hline(89, 96, 18, WHITE)
    cv.rect(86, 61, 96, 63, DGREY)             # cutting edge
    cv.hline(86, 96, 61, LGREY)

    # Snow thrown up off the lip, and a heap pushed ahead of the blade.
    cv.blit_art(82, 4, PLOW_SPRAY)
    cv.blit_art(82, 48, PLOW_HEAP)
    return cv


# ---------------------------------------------------------------------------
# Icons (32 x 32, 16 colours, with an AND mask)
# ---------------------------------------------------------------------------
#
# An icon canvas uses the extra value TRANSPARENT for pixels that let the
# background show through; they are written as colour 0 with AND bit 1.

TRANSPARENT = -1


def icon_canvas():
    return Canvas(32, 32, TRANSPARENT)


def frima_icon():
    """A night tile: dark blue sky with a white ice crystal, a few falling
    flakes, and a snow drift along the bottom."""
    cv = icon_canvas()
    cv.rect(1, 1, 30, 30, DBLUE)
    cv.frame(0, 0, 31, 31, BLACK)
    # The drift: a wavy white bank, grey where it meets the frame.
    for x in range(1, 31):
        top = rnd(25.5 - 1.6 * math.sin((x - 3) / 5.0) - 0.04 * (x - 15))
        cv.vline(x, top, 30, WHITE)
    cv.hline(1, 30, 30, LGREY)
    # The crystal, drawn like the flakes and pasted in white.
    flake = crystal(21, 23, 10, 11,
                    [(0, 0, 10, 0), branch(4.5, 3), branch(7.5, 2)])
    for y in range(flake.height):
        for x in range(flake.width):
            if flake.px[y][x]:
                cv.set(5 + x, 1 + y, WHITE)
    for (x, y) in ((3, 4), (27, 3), (4, 17), (27, 19), (26, 10), (6, 10)):
        cv.set(x, y, WHITE)
    cv.set(15, 12, CYAN)
    return cv


def round_icon(fill, edge, glyph_rows, glyph_colour):
    """A filled circle with a black edge and a glyph in the middle."""
    cv = icon_canvas()
    cv.disc(15.5, 15.5, 15.5, edge)
    cv.disc(15.5, 15.5, 13.7, fill)
    h = len(glyph_rows)
    w = len(glyph_rows[0])
    x0, y0 = (32 - w) // 2, (32 - h) // 2
    for j, row in enumerate(glyph_rows):
        for i, ch in enumerate(row):
            if ch == "#":
                cv.set(x0 + i, y0 + j, glyph_colour)
    return cv


def hand_icon():
    cv = icon_canvas()
    cv.disc(15.5, 15.5, 15.5, BLACK)
    cv.disc(15.5, 15.5, 14.3, RED)
    for d in range(-1, 2):
        cv.line(9 + d, 9, 22 + d, 22, WHITE)
        cv.line(22 + d, 9, 9 + d, 22, WHITE)
    return cv


EXCLAMATION = [
    "..###..",
    ".#####.",
    ".#####.",
    ".#####.",
    "..###..",
    "..###..",
    "..###..",
    "..###..",
    "...#...",
    "...#...",
    ".......",
    "..###..",
    "..###..",
    "..###..",
]

INFORMATION = [
    "..###..",
    "..###..",
    "..###..",
    ".......",
    ".####..",
    "..###..",
    "..###..",
    "..###..",
    "..###..",
    "..###..",
    "..###..",
    ".#####.",
]

QUESTION = [
    "..#####..",
    ".###.###.",
    "###...###",
    "###...###",
    "......###",
    ".....###.",
    "....###..",
    "...###...",
    "...###...",
    ".........",
    "...###...",
    "...###...",
]


def exclamation_icon():
    return round_icon(YELLOW, BLACK, EXCLAMATION, BLACK)


def information_icon():
    return round_icon(WHITE, BLACK, INFORMATION, BLUE)


def question_icon():
    return round_icon(WHITE, BLACK, QUESTION, BLUE)


def application_icon():
    cv = icon_canvas()
    cv.rect(1, 3, 30, 28, WHITE)
    cv.frame(1, 3, 30, 28, BLACK)
    cv.rect(2, 4, 29, 8, DBLUE)
    cv.hline(1, 30, 9, BLACK)
    cv.rect(2, 4, 6, 8, LGREY)
    cv.vline(7, 4, 8, BLACK)
    cv.hline(3, 5, 6, WHITE)
    return cv


# ---------------------------------------------------------------------------
# File writers
# ---------------------------------------------------------------------------

def pack_rows(cv, bits, values=None):
    """Bottom-up pixel rows at 1 or 4 bits per pixel, padded to 4 bytes."""
    out = bytearray()
    stride = ((cv.width * bits + 31) // 32) * 4
    for y in range(cv.height - 1, -1, -1):
        row = bytearray(stride)
        for x in range(cv.width):
            v = cv.px[y][x] if values is None else values(cv.px[y][x])
            if bits == 1:
                if v:
                    row[x >> 3] |= 0x80 >> (x & 7)
            else:
                row[x >> 1] |= (v & 15) << (4 if x % 2 == 0 else 0)
        out += row
    return bytes(out)


def info_header(width, height, bits, image_size, colours):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0,
                       image_size, 0, 0, colours, 0)


def rgbquads(palette):
    return b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)


def bmp_bytes(cv, bits):
    palette = PALETTE2 if bits == 1 else PALETTE16
    pixels = pack_rows(cv, bits)
    table = rgbquads(palette)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info_header(cv.width, cv.height, bits, len(pixels),
                                len(palette)) + table + pixels


def ico_bytes(cv):
    xor = pack_rows(cv, 4, lambda v: 0 if v == TRANSPARENT else v)
    andm = pack_rows(cv, 1, lambda v: 1 if v == TRANSPARENT else 0)
    image = (info_header(32, 64, 4, len(xor) + len(andm), 0)
             + rgbquads(PALETTE16) + xor + andm)
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(image), 22)
    return icondir + entry + image


def png_bytes(rgb_rows):
    """RGB rows (lists of (r, g, b)) to a PNG file."""
    h = len(rgb_rows)
    w = len(rgb_rows[0])
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rgb_rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------------------
# Previews
# ---------------------------------------------------------------------------

ICON_BACKDROP = (0, 128, 128)   # icons are previewed on a teal desktop


def to_rgb(cv, palette, backdrop=ICON_BACKDROP):
    return [[backdrop if v == TRANSPARENT else palette[v] for v in row]
            for row in cv.px]


def scale(rgb, k):
    out = []
    for row in rgb:
        big = [px for px in row for _ in range(k)]
        out.extend([big] * k)
    return out


def sheet(items, bg=(64, 64, 64), pad=8):
    """Lay RGB pictures out left to right, aligned at their bottoms."""
    h = max(len(p) for p in items) + 2 * pad
    w = sum(len(p[0]) for p in items) + pad * (len(items) + 1)
    out = [[bg] * w for _ in range(h)]
    x = pad
    for p in items:
        y0 = h - pad - len(p)
        for j, row in enumerate(p):
            out[y0 + j][x:x + len(row)] = row
        x += len(p[0]) + pad
    return out


def stack(rows_of_sheets, bg=(64, 64, 64)):
    w = max(len(s[0]) for s in rows_of_sheets)
    out = []
    for s in rows_of_sheets:
        for row in s:
            out.append(row + [bg] * (w - len(row)))
    return out


def xor_scene(flakes):
    """A small black screen with flakes XOR-ed on it, some resting at the
    bottom and overlapping, the way the saver shows them."""
    W, H = 320, 140
    scr = [[0] * W for _ in range(H)]
    places = [(0, 10, 8), (1, 70, 30), (2, 140, 5), (3, 190, 40),
              (0, 240, 12), (2, 20, 100), (3, 44, 104), (0, 58, 80),
              (1, 98, 78), (3, 150, 105), (2, 165, 103), (1, 200, 79),
              (0, 232, 80), (2, 280, 104)]
    for (i, x0, y0) in places:
        cv = flakes[i]
        for y in range(cv.height):
            for x in range(cv.width):
                if cv.px[y][x] and 0 <= x0 + x < W and 0 <= y0 + y < H:
                    scr[y0 + y][x0 + x] ^= 1
    return [[PALETTE2[v] for v in row] for row in scr]


# ---------------------------------------------------------------------------
# Reading the files back
# ---------------------------------------------------------------------------

def read_dib(data, width, height, bits, pixel_rows=None):
    """Check a BITMAPINFOHEADER + colour table + pixels; return the first
    `pixel_rows` rows of pixels (top row first) as palette indices, and the
    bytes after them.  An icon's header counts its mask rows too."""
    (size, w, h, planes, bpp, comp, img, _, _, used, _) = struct.unpack_from(
        "<IiiHHIIiiII", data, 0)
    assert (size, w, h, planes, bpp, comp) == (40, width, height, 1, bits, 0)
    ncol = 1 << bits
    assert used in (0, ncol)
    table = data[40:40 + 4 * ncol]
    palette = PALETTE2 if bits == 1 else PALETTE16
    assert table == rgbquads(palette), "colour table"
    stride = ((width * bits + 31) // 32) * 4
    pix = data[40 + 4 * ncol:]
    n = pixel_rows or height
    rows = []
    for y in range(n):
        row = pix[(n - 1 - y) * stride:(n - y) * stride]
        if bits == 1:
            rows.append([(row[x >> 3] >> (7 - (x & 7))) & 1 for x in range(width)])
        else:
            rows.append([(row[x >> 1] >> (4 if x % 2 == 0 else 0)) & 15
                         for x in range(width)])
    return rows, pix[n * stride:]


def check_bmp(path, width, height, bits):
    data = open(path, "rb").read()
    magic, fsize, _, _, offset = struct.unpack_from("<2sIHHI", data, 0)
    assert magic == b"BM" and fsize == len(data)
    stride = ((width * bits + 31) // 32) * 4
    assert offset == 14 + 40 + 4 * (1 << bits)
    assert len(data) == offset + stride * height
    rows, rest = read_dib(data[14:], width, height, bits)
    assert rest == b""
    return rows


def check_ico(path):
    data = open(path, "rb").read()
    assert struct.unpack_from("<HHH", data, 0) == (0, 1, 1)
    (w, h, colours, res, planes, bpp, nbytes, offset) = struct.unpack_from(
        "<BBBBHHII", data, 6)
    assert (w, h, colours, res, planes, bpp, offset) == (32, 32, 16, 0, 1, 4, 22)
    assert nbytes == len(data) - 22 == 40 + 64 + 16 * 32 + 4 * 32
    xor, andm = read_dib(data[22:], 32, 64, 4, pixel_rows=32)
    assert len(andm) == 128
    for y in range(32):                    # transparent pixels are black
        for x in range(32):
            if andm[(31 - y) * 4 + (x >> 3)] & (0x80 >> (x & 7)):
                assert xor[y][x] == 0
    return xor, andm


def check_files():
    sizes = {"flake1.bmp": (56, 59), "flake2.bmp": (56, 59),
             "flake3.bmp": (31, 33), "flake4.bmp": (31, 33)}
    for name, (w, h) in sizes.items():
        rows = check_bmp(os.path.join(RES, name), w, h, 1)
        assert not any(rows[0]) and not any(rows[-1])
        assert not any(r[0] or r[-1] for r in rows), name + " touches the edge"
    rows = check_bmp(os.path.join(RES, "plow.bmp"), 98, 66, 4)
    assert rows[0][0] == 0 and any(rows[-1])
    for name in ("frima.ico", "system/hand.ico", "system/exclamation.ico",
                 "system/information.ico", "system/question.ico",
                 "system/application.ico"):
        check_ico(os.path.join(RES, name))


# ---------------------------------------------------------------------------

def main():
    flakes = [flake1(), flake2(), flake3(), flake4()]
    truck = plow()
    icons = {
        "frima.ico": frima_icon(),
        "system/hand.ico": hand_icon(),
        "system/exclamation.ico": exclamation_icon(),
        "system/information.ico": information_icon(),
        "system/question.ico": question_icon(),
        "system/application.ico": application_icon(),
    }

    for i, cv in enumerate(flakes, 1):
        write(os.path.join(RES, "flake%d.bmp" % i), bmp_bytes(cv, 1))
    write(os.path.join(RES, "plow.bmp"), bmp_bytes(truck, 4))
    for name, cv in icons.items():
        write(os.path.join(RES, name), ico_bytes(cv))

    check_files()
    if "--no-previews" in sys.argv:
        return

    flake_rgb = [to_rgb(cv, PALETTE2) for cv in flakes]
    plow_rgb = to_rgb(truck, PALETTE16)
    icon_rgb = {n: to_rgb(cv, PALETTE16) for n, cv in icons.items()}
    for i, rgb in enumerate(flake_rgb, 1):
        write(os.path.join(DOCS, "flake%d.png" % i), png_bytes(rgb))
        write(os.path.join(DOCS, "flake%d_6x.png" % i), png_bytes(scale(rgb, 6)))
    write(os.path.join(DOCS, "plow.png"), png_bytes(plow_rgb))
    write(os.path.join(DOCS, "plow_6x.png"), png_bytes(scale(plow_rgb, 6)))
    for n, rgb in icon_rgb.items():
        base = os.path.basename(n)[:-4]
        write(os.path.join(DOCS, base + "_icon.png"), png_bytes(rgb))
        write(os.path.join(DOCS, base + "_icon_6x.png"), png_bytes(scale(rgb, 6)))

    ones = sheet(flake_rgb + [plow_rgb] + list(icon_rgb.values()))
    twos = sheet([scale(p, 2) for p in flake_rgb + [plow_rgb]])
    fours = sheet([scale(p, 4) for p in icon_rgb.values()])
    scene = sheet([xor_scene(flakes)])
    write(os.path.join(DOCS, "contact_sheet.png"),
          png_bytes(stack([ones, twos, fours, scene])))


if __name__ == "__main__":
    main()
