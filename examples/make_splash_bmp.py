#!/usr/bin/env python3
"""Draws the demo's splash picture and writes it as a 24-bit Windows bitmap (bottom-up, BI_RGB).

Usage: make_splash_bmp.py OUTPUT [WIDTH HEIGHT]   (default 400 x 300)
"""
import struct
import sys


def pixel(x, y, width, height):
    # A diagonal blue-to-teal gradient with a light frame and a band across the middle, so that a
    # misplaced, mirrored or cut picture is easy to see.
    if x < 4 or y < 4 or x >= width - 4 or y >= height - 4:
        return (0xF0, 0xF0, 0xF0)
    if height * 2 // 5 <= y < height * 3 // 5:
        return (0xFF, 0xC8, 0x28)
    red = 0x20
    green = 0x40 + 0x90 * x // max(width - 1, 1)
    blue = 0xC0 - 0x60 * y // max(height - 1, 1)
    return (red, green, blue)


def write_bmp(path, width, height):
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height - 1, -1, -1):  # bottom row first
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y, width, height)
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    offset = 14 + 40
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + data)


def main(argv):
    if len(argv) not in (2, 4):
        sys.stderr.write(__doc__)
        return 2
    width, height = (int(argv[2]), int(argv[3])) if len(argv) == 4 else (400, 300)
    write_bmp(argv[1], width, height)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
