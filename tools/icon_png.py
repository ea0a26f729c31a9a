#!/usr/bin/env python3
"""Writes the saver's icon (a 32 x 32, 16-colour ICO) as a PNG of SIZE x SIZE
pixels, each icon pixel a whole block of them, transparent where the icon's
mask is:  icon_png.py frima.ico SIZE out.png"""
import struct
import sys
import zlib


def icon_pixels(data):
    offset = struct.unpack_from('<I', data, 18)[0]
    header, width, height2, _, bits = struct.unpack_from('<IiiHH', data, offset)
    height = height2 // 2
    if bits != 4:
        raise SystemExit('only 16-colour icons are read')
    palette_at = offset + header
    palette = [struct.unpack_from('<BBB', data, palette_at + 4 * i)[::-1] for i in range(16)]
    xor_at = palette_at + 64
    xor_stride = (width * 4 + 31) // 32 * 4
    and_at = xor_at + xor_stride * height
    and_stride = (width + 31) // 32 * 4
    rows = []
    for y in range(height):
        source = height - 1 - y  # rows are kept from the bottom
        row = []
        for x in range(width):
            byte = data[xor_at + source * xor_stride + x // 2]
            index = byte >> 4 if x % 2 == 0 else byte & 15
            masked = data[and_at + source * and_stride + x // 8] >> (7 - x % 8) & 1
            row.append(palette[index] + ((0,) if masked else (255,)))
        rows.append(row)
    return rows


def png(rows):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    raw = b''.join(b'\0' + bytes(v for pixel in row for v in pixel) for row in rows)
    header = struct.pack('>IIBBBBB', len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')


def main():
    source, size, target = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    pixels = icon_pixels(open(source, 'rb').read())
    block = size // len(pixels)
    rows = [[pixel for pixel in row for _ in range(block)] for row in pixels for _ in range(block)]
    open(target, 'wb').write(png(rows))


main()
