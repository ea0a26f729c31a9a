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

    def line(self, x0, y0, x1, y1, c):
        """A 1 pixel line between two (possibly fractional) points.

        Steps one pixel at a time along the major axis and rounds the minor
        coordinate, which keeps lines at 30 and 60 degrees even and thin."""
        dx, dy = x1 - x0, y1 - y0
        if abs(dx) >= abs(dy):
            xa, xb = (x0, x1) if x0 <= x1 else (x1, x0)
            ya = y0 if x0 <= x1 else y1
            slope = dy / dx if dx else 0.0
            for x in range(rnd(xa), rnd(xb) + 1):
                self.set(x, rnd(ya + (x - xa) * slope), c)
        else:
            ya, yb = (y0, y1) if y0 <= y1 else (y1, y0)
            xa = x0 if y0 <= y1 else x1
            slope = dx / dy
            for y in range(rnd(ya), rnd(yb) + 1):
                self.set(rnd(xa + (y - ya) * slope), y, c)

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

    def replace(self, old, new):
        for row in self.px:
            for i, c in enumerate(row):
                if c == old:
                    row[i] = new


def rnd(v):
    """Round half up, the same way for every coordinate."""
    return math.floor(v + 0.5 + 1e-9)


def from_art(rows, chars=ART_CHARS):
    c = Canvas(len(rows[0]), len(rows))
    for r in rows:
        assert len(r) == c.width, r
    c.blit_art(0, 0, rows, chars, skip="")
    return c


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

def crystal(width, height, cx, cy, arm_segments, centre=None):
    cv = Canvas(width, height)
    for k in range(6):
        a = math.radians(90 + 60 * k)
        ux, uy = math.cos(a), -math.sin(a)     # along the arm (screen coords)
        vx, vy = -uy, ux                       # across the arm

        def pt(t, s):
            return cx + t * ux + s * vx, cy + t * uy + s * vy

        for (t0, s0, t1, s1) in arm_segments:
            for sign in (1, -1):               # each arm is symmetric too
                xa, ya = pt(t0, sign * s0)
                xb, yb = pt(t1, sign * s1)
                cv.line(xa, ya, xb, yb, 1)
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


def hexagon(cv, cx, cy, r, rot=0.0, c=1):
    """Outline of a hexagon with corner radius r; rot=0 puts corners on the
    arms (top corner straight up)."""
    pts = []
    for k in range(6):
        a = math.radians(90 + 60 * k + rot)
        pts.append((cx + r * math.cos(a), cy - r * math.sin(a)))
    for i in range(6):
        (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % 6]
        cv.line(xa, ya, xb, yb, c)


def branch(t, length, angle=60):
    """A side branch leaving the arm at distance t, pointing outwards at
    `angle` degrees to the arm, on the +s side (mirrored automatically)."""
    a = math.radians(angle)
    return (t, 0, t + length * math.cos(a), length * math.sin(a))


def flake1():
    """Large fern-like dendrite: long arms with four pairs of side branches
    that grow shorter towards the tip, and a small hexagon at the centre."""
    W, H, cx, cy = 56, 59, 27, 29
    arm = [(3, 0, 27, 0)]
    for t, ln in ((8, 7.5), (13, 7), (18, 5.5), (22.5, 3.5)):
        arm.append(branch(t, ln))
    arm.append(branch(25.5, 1.6))
    return crystal(W, H, cx, cy, arm,
                   centre=lambda cv: hexagon(cv, cx, cy, 3.5))


def flake2():
    """Large stellar plate: a hexagonal plate at the centre with a star
    inside, arms ending in small hexagonal plates, a cross bar on each arm."""
    W, H, cx, cy = 56, 59, 27, 29
    arm = [(8, 0, 20, 0),
           branch(12, 4.5, 60),        # a pair of short branches
           (16, -3, 16, 3)]            # cross bar

    def centre(cv):
        hexagon(cv, cx, cy, 8)
        hexagon(cv, cx, cy, 4, rot=30)
        for k in range(6):             # small plates at the arm tips
            a = math.radians(90 + 60 * k)
            hexagon(cv, cx + 23.5 * math.cos(a), cy - 23.5 * math.sin(a), 3.5)
    return crystal(W, H, cx, cy, arm, centre)


def flake3():
    """Small star with arrowhead tips: each arm carries one V of branches
    near its end and a tiny one half way."""
    W, H, cx, cy = 31, 33, 15, 16
    arm = [(2, 0, 15, 0),
           branch(8, 5, 60),
           branch(12, 2.5, 60)]
    return crystal(W, H, cx, cy, arm,
                   centre=lambda cv: hexagon(cv, cx, cy, 2))


def flake4():
    """Small hexagonal plate: a hexagon outline whose corners are joined to
    the centre, with short spikes beyond the corners and an inner ring."""
    W, H, cx, cy = 31, 33, 15, 16

    def centre(cv):
        hexagon(cv, cx, cy, 10, rot=30)
        hexagon(cv, cx, cy, 5)
    arm = [(0, 0, 15, 0), (10, 0, 13, 2.5)]
    return crystal(W, H, cx, cy, arm, centre)


# ---------------------------------------------------------------------------
# Snow plow (4 bits per pixel, 98 x 66)
# ---------------------------------------------------------------------------

def plow():
    W, H = 98, 66
    cv = Canvas(W, H, BLACK)

    # Dump body at the back: red box with dark ribs and a light top rim.
    cv.rect(3, 22, 43, 47, RED)
    cv.hline(3, 43, 22, WHITE)
    cv.hline(3, 43, 23, LGREY)
    for x in (10, 17, 24, 31, 38):
        cv.vline(x, 25, 45, DRED)
    cv.hline(3, 43, 47, DRED)
    cv.frame(2, 21, 44, 48, BLACK)

    # Chassis and bumpers.
    cv.rect(2, 49, 84, 52, DGREY)
    cv.hline(2, 84, 49, LGREY)

    # Exhaust stack behind the cab.
    cv.rect(46, 8, 47, 30, DGREY)
    cv.vline(46, 8, 30, LGREY)

    # Cab.
    cv.rect(48, 14, 72, 48, RED)
    cv.hline(48, 72, 14, WHITE)
    # Windows: side window and windscreen edge.
    cv.rect(52, 17, 60, 28, CYAN)
    cv.rect(63, 17, 70, 28, CYAN)
    cv.line(53, 27, 58, 18, WHITE)
    cv.line(64, 27, 68, 20, WHITE)
    cv.frame(51, 16, 61, 29, DRED)
    cv.frame(62, 16, 71, 29, DRED)
    # Door line and handle.
    cv.vline(61, 30, 46, DRED)
    cv.rect(57, 32, 59, 32, LGREY)
    # Hood in front of the cab.
    cv.polygon([(72.5, 27.5), (83.5, 31.5), (84.5, 48.5), (72.5, 48.5)], RED)
    cv.line(73, 28, 83, 32, WHITE)
    for y in (36, 39, 42):                          # grille slots
        cv.hline(79, 83, y, DRED)
    cv.rect(81, 33, 83, 34, YELLOW)                  # head lamp

    # Amber beacon on the roof.
    cv.rect(56, 12, 63, 13, DGREY)
    cv.rect(57, 8, 62, 11, YELLOW)
    cv.hline(58, 61, 7, YELLOW)
    cv.set(58, 9, WHITE)
    cv.set(58, 8, WHITE)
    for (x, y) in ((55, 6), (54, 5), (64, 6), (65, 5), (59, 4), (60, 4),
                   (59, 3), (60, 3), (53, 9), (52, 9), (66, 9), (67, 9)):
        cv.set(x, y, YELLOW)

    # Wheels standing on the bottom row.
    for wx in (22, 64):
        cv.disc(wx, 56, 9.5, DGREY)
        cv.ring(wx, 56, 9.5, 8.2, BLACK)
        cv.disc(wx, 56, 4.5, LGREY)
        cv.disc(wx, 56, 1.5, DGREY)
    # Mud guards.
    cv.polygon([(10, 47), (34, 47), (34, 45), (10, 45)], DRED)

    # Plow blade: a tall curved mould board leaning forward, yellow.
    for y in range(26, 64):
        t = (y - 26) / 37.0
        back = 86 + 5 * (1 - t) ** 2 + 1 * t
        front = back + 3 + 3 * t
        for x in range(rnd(back), rnd(front) + 1):
            cv.set(x, y, YELLOW)
        cv.set(rnd(back), y, OLIVE)
        cv.set(rnd(front), y, WHITE if y < 40 else YELLOW)
    cv.rect(87, 62, 96, 63, DGREY)                   # cutting edge
    # Push frame from the bumper to the blade.
    cv.rect(84, 44, 89, 46, DGREY)
    cv.rect(84, 52, 89, 54, DGREY)

    # Snow: a heap in front of the blade and spray thrown up over it.
    cv.polygon([(88, 65.9), (97.9, 52), (97.9, 65.9)], WHITE)
    for (x, y, c) in ((93, 20, WHITE), (95, 18, WHITE), (96, 22, LGREY),
                      (91, 17, LGREY), (94, 14, WHITE), (97, 16, LGREY),
                      (89, 21, WHITE), (96, 26, WHITE), (92, 23, WHITE)):
        cv.set(x, y, c)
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
    """A night tile: dark blue sky, a white ice crystal, snow on the ground."""
    cv = icon_canvas()
    cv.rect(1, 1, 30, 30, DBLUE)
    cv.frame(0, 0, 31, 31, BLACK)
    cv.rect(1, 25, 30, 30, WHITE)
    cv.hline(1, 30, 25, LGREY)
    cx, cy = 15, 13
    for k in range(6):
        a = math.radians(90 + 60 * k)
        ux, uy = math.cos(a), -math.sin(a)
        cv.line(cx, cy, cx + 10 * ux, cy + 10 * uy, WHITE)
        for t in (5, 8):
            for sgn in (1, -1):
                b = a + sgn * math.radians(60)
                bx, by = cx + t * ux, cy + t * uy
                cv.line(bx, by, bx + 2.2 * math.cos(b), by - 2.2 * math.sin(b),
                        CYAN)
    cv.set(cx, cy, CYAN)
    for (x, y) in ((3, 4), (27, 3), (5, 20), (28, 19), (25, 9)):
        cv.set(x, y, WHITE)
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
