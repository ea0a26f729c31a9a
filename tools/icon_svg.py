#!/usr/bin/env python3
"""Write the program icon resources/frima.ico as a scalable SVG picture.

Each pixel of the 32 x 32, 16 colour icon becomes a square of the SVG (runs
of one colour along a row merged into one rectangle); the pixels the icon's
mask leaves transparent stay transparent.  The output is deterministic.

Usage: python3 tools/icon_svg.py [ICO] [SVG]
  (default: resources/frima.ico -> packaging/frima.svg)
"""

import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_icon(path):
    data = open(path, "rb").read()
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    if kind != 1 or count < 1:
        raise SystemExit(f"{path}: not an icon file")
    width, height, _, _, _, bits, _, offset = struct.unpack_from("<BBBBHHII", data, 6)
    header_size, w, h2, _, bpp = struct.unpack_from("<IiiHH", data, offset)
    if bpp != 4:
        raise SystemExit(f"{path}: expected 4 bits per pixel, found {bpp}")
    h = h2 // 2
    palette_at = offset + header_size
    palette = [struct.unpack_from("<BBBB", data, palette_at + 4 * i)[:3][::-1] for i in range(16)]
    xor_at = palette_at + 16 * 4
    xor_stride = ((w * 4 + 31) // 32) * 4
    and_at = xor_at + xor_stride * h
    and_stride = ((w + 31) // 32) * 4
    pixels = []
    for y in range(h):
        row = []
        src = h - 1 - y  # rows are stored bottom-up
        for x in range(w):
            byte = data[xor_at + src * xor_stride + x // 2]
            index = byte >> 4 if x % 2 == 0 else byte & 15
            transparent = data[and_at + src * and_stride + x // 8] >> (7 - x % 8) & 1
            row.append(None if transparent else palette[index])
        pixels.append(row)
    return w, h, pixels


def svg(w, h, pixels):
    out = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}"'
        ' shape-rendering="crispEdges">',
        "<title>Orvel-Glimmets</title>",
    ]
    for y, row in enumerate(pixels):
        x = 0
        while x < w:
            colour = row[x]
            end = x
            while end < w and row[end] == colour:
                end += 1
            if colour is not None:
                fill = "#%02x%02x%02x" % colour
                out.append(f'<rect x="{x}" y="{y}" width="{end - x}" height="1" fill="{fill}"/>')
            x = end
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    ico = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "resources", "frima.ico")
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "packaging", "frima.svg")
    with open(out, "w") as f:
        f.write(svg(*read_icon(ico)))


if __name__ == "__main__":
    main()
