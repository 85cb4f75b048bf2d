#!/usr/bin/env python3
"""Draws the launcher's icon and writes it as a Windows .ico file (16, 32 and 48 pixels, 32-bit).

The picture is a blue rounded square with a white "start" triangle. It is drawn here rather than
kept as a binary file so that the repository holds only text.
"""
import struct
import sys

SIZES = (16, 32, 48)
SAMPLES = 4  # per axis, for smooth edges


def inside_rounded_square(x, y):
    margin, radius = 0.06, 0.22
    lo, hi = margin + radius, 1.0 - margin - radius
    cx = min(max(x, lo), hi)
    cy = min(max(y, lo), hi)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def inside_triangle(x, y):
    # Pointing right, centred a little right of the middle so it looks balanced.
    ax, ay, bx, by, cx, cy = 0.36, 0.26, 0.36, 0.74, 0.76, 0.50

    def side(px, py, qx, qy):
        return (x - qx) * (py - qy) - (px - qx) * (y - qy)

    d1, d2, d3 = side(ax, ay, bx, by), side(bx, by, cx, cy), side(cx, cy, ax, ay)
    return (d1 <= 0 and d2 <= 0 and d3 <= 0) or (d1 >= 0 and d2 >= 0 and d3 >= 0)


def pixel(size, px, py):
    """BGRA of one pixel, top-down coordinates."""
    coverage = white = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = (px + (sx + 0.5) / SAMPLES) / size
            y = (py + (sy + 0.5) / SAMPLES) / size
            if inside_rounded_square(x, y):
                coverage += 1
                if inside_triangle(x, y):
                    white += 1
    total = SAMPLES * SAMPLES
    if coverage == 0:
        return (0, 0, 0, 0)
    shade = py / size  # darker towards the bottom
    blue = (int(0xD8 - 0x40 * shade), int(0x78 - 0x30 * shade), int(0x10 + 0x08 * shade))
    mix = white / coverage
    b, g, r = (int(c + (255 - c) * mix) for c in blue)
    return (b, g, r, 255 * coverage // total)


def image(size):
    rows = []
    for py in reversed(range(size)):  # DIBs are stored bottom-up
        rows.append(b"".join(bytes(pixel(size, px, py)) for px in range(size)))
    xor = b"".join(rows)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytes(mask_stride * size)  # all opaque: the alpha channel decides
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask),
                         0, 0, 0, 0)
    return header + xor + mask


def main():
    images = [image(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
