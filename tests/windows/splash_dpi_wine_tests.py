#!/usr/bin/env python3
"""The splash window on scaled displays under Wine: at 96, 144 and 192 DPI (each in a Wine prefix
of its own, with LogPixels set), where the window stands and what it shows, for a bitmap that is
scaled and for the bitmaps made for a scale (name@150pct.bmp, name@2x.bmp) shown one to one.

Usage: splash_dpi_wine_tests.py [--arch win32|win64] [--filter TEXT] [--keep]
"""
import struct
import sys

import splash_wine_tests as splash
import wine_tests as bed

DPIS = [96, 144, 192]
WIDTH, HEIGHT = splash.WIDTH, splash.HEIGHT
# The bitmaps made for a scale are drawn at a size of their own, not the base size times the
# scale, so that a window of that size shows which file was taken.
MADE_FOR = {144: ("@150pct", 500, 380), 192: ("@2x", 700, 520)}

DPI = None  # the resolution of the prefix the cases run in


def read_bmp(path):
    """The pixels of a 24-bit bottom-up BMP file as rows of 0xRRGGBB, the top row first."""
    data = path.read_bytes()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height):
        at = offset + (height - 1 - y) * stride
        rows.append([data[at + 3 * x + 2] << 16 | data[at + 3 * x + 1] << 8 | data[at + 3 * x]
                     for x in range(width)])
    return width, height, rows


def write_bmp(path, width, height, rows):
    stride = (width * 3 + 3) // 4 * 4
    body = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for pixel in row:
            line += bytes((pixel & 0xFF, pixel >> 8 & 0xFF, pixel >> 16 & 0xFF))
        body += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    path.write_bytes(header + info + bytes(body))


def taps(source, target):
    """Source index, next index and weight (1/256) per target pixel: the launcher's bilinear
    filter on pixel centres, in the same fixed point."""
    result = []
    for i in range(target):
        position = max((2 * i + 1) * source * 256 // (2 * target) - 128, 0)
        index, weight = position >> 8, position & 255
        if index >= source - 1:
            index, weight = source - 1, 0
        result.append((index, min(index + 1, source - 1), weight))
    return result


def scale_smooth(width, height, rows, new_width, new_height):
    columns, lines = taps(width, new_width), taps(height, new_height)
    out = []
    for top_index, bottom_index, wy in lines:
        top, bottom = rows[top_index], rows[bottom_index]
        line = []
        for left, right, wx in columns:
            weights = ((top[left], (256 - wx) * (256 - wy)), (top[right], wx * (256 - wy)),
                       (bottom[left], (256 - wx) * wy), (bottom[right], wx * wy))
            pixel = 0
            for shift in (0, 8, 16):
                pixel |= (sum((p >> shift & 0xFF) * w for p, w in weights) + 32768) >> 16 << shift
            line.append(pixel)
        out.append(line)
    return out


def expected_rect(probe, width, height):
    cx, cy = (int(v) for v in probe["fullscreen"])
    left, top = int((cx - width) / 2), int((cy - height) / 2)
    return [left, top, left + width, top + height]


def set_dpi(c):
    # Where Wine reads the system's resolution: the user's desktop settings, and the older place.
    for key in (r"HKCU\Control Panel\Desktop", r"HKCC\Software\Fonts"):
        bed.SESSION.run(["wine", "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                         str(DPI), "/f"])


CASES = [
    # name, the bitmaps made for a scale lie beside the base bitmap
    ("the base bitmap alone: scaled to keep its physical size", False),
    ("with the bitmaps made for 150 % and 200 % beside it: the one for the scale, one to one", True),
]


def run_case(c, with_scaled_files):
    set_dpi(c)
    bmp = c.folder / "splash.bmp"
    splash.pattern_bmp(bmp)
    if with_scaled_files:
        for suffix, width, height in MADE_FOR.values():
            splash.pattern_bmp(c.folder / ("splash%s.bmp" % suffix), width, height)
    percent = (DPI * 100 + 48) // 96
    if with_scaled_files and DPI in MADE_FOR:
        # Shown as drawn: the file itself is what the screen must hold.
        suffix, width, height = MADE_FOR[DPI]
        expected = c.folder / ("splash%s.bmp" % suffix)
    elif percent == 100:
        width, height, expected = WIDTH, HEIGHT, bmp
    else:
        width, height = (WIDTH * percent + 50) // 100, (HEIGHT * percent + 50) // 100
        expected = c.folder / "expected.bmp"
        _, _, rows = read_bmp(bmp)
        write_bmp(expected, width, height, scale_smooth(WIDTH, HEIGHT, rows, width, height))
    sections = bed.settings(params="-Dfixture.waitms=%d" % splash.MAIN_WAIT_MS,
                            splash=bed.winpath(bmp))
    exe = c.private_app(sections) / "app.exe"
    done, probe = splash.launch_with_probe(c, exe, expected)
    c.expect_clean_run(done, bed.record_of(exe.parent))
    if not c.check("window" in probe, "no splash window was seen: %r" % probe):
        return
    c.equal([int(v) for v in probe["rect"]], expected_rect(probe, width, height), "rectangle")
    c.equal(probe.get("mismatches"), ["0"], "pixels that differ from the expected picture")


def main():
    root_work = bed.BUILD / "wine-splash-dpi-tests"
    status = 0
    for dpi in DPIS:
        global DPI
        DPI = dpi
        print("---- %d DPI" % dpi)
        bed.PREFIX = bed.BUILD / ("wineprefix-dpi%d" % dpi)
        bed.WORK = root_work / str(dpi)
        bed.CASES[:] = [("splash at %d dpi: %s" % (dpi, name),
                         lambda c, row=row: run_case(c, row[1])) for row in CASES
                        for name in [row[0]]]
        status |= bed.main()
    return status


if __name__ == "__main__":
    sys.exit(main())
