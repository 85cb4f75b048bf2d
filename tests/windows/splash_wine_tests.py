#!/usr/bin/env python3
"""The splash window of the Windows builds under Wine: where it stands, how it looks on screen,
the styles of the live window and its class, and when it goes.

The cases use the Wine test bed of wine_tests.py; splashprobe.exe runs beside the launcher, finds
the window and reads it back while the fixture JVM's main waits.

Usage: splash_wine_tests.py [--arch win32|win64] [--filter TEXT] [--keep]
"""
import os
import struct
import subprocess
import sys
from pathlib import Path

import wine_tests as bed

WIDTH = 400
HEIGHT = 300

WS_POPUP = 0x80000000
WS_VISIBLE = 0x10000000
WS_CAPTION = 0x00C00000
WS_THICKFRAME = 0x00040000
WS_EX_TOPMOST = 0x00000008
WS_EX_TOOLWINDOW = 0x00000080
CS_DBLCLKS_SAVEBITS = 0x0808
CS_DROPSHADOW = 0x00020000

# How long the fixture's main waits: only a bound for the probe to find the window while it is up.
MAIN_WAIT_MS = 4000


def pattern_bmp(path, width=WIDTH, height=HEIGHT, bits=24):
    """A picture in which any shift, mirror or cut shows; 24-bit, or 8-bit with a grey palette."""
    if bits == 24:
        stride = (width * 3 + 3) // 4 * 4
        rows = []
        for y in range(height - 1, -1, -1):
            row = bytearray()
            for x in range(width):
                row += bytes(((x + 2 * y) & 0xFF, (y * 3) & 0xFF, (x * 5) & 0xFF))
            rows.append(bytes(row) + bytes(stride - len(row)))
        palette = b""
    else:
        stride = (width + 3) // 4 * 4
        rows = [bytes(((x * 7 + y) & 0xFF for x in range(width))) + bytes(stride - width)
                for y in range(height - 1, -1, -1)]
        palette = b"".join(bytes((i, i, 255 - i, 0)) for i in range(256))
    pixels = b"".join(rows)
    offset = 54 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835, 0, 0)
    path.write_bytes(header + info + palette + pixels)


def parse_probe(text):
    report = {}
    for line in text.splitlines():
        word, _, rest = line.strip().partition(" ")
        report[word] = rest.split() if rest else []
    return report


def launch_with_probe(c, exe, bmp, command_line=b"app.exe", gone_file=None):
    """Runs the launcher and, beside it, the probe; returns both reports."""
    gone = ["-g", bed.winpath(gone_file)] if gone_file else []
    probe = subprocess.Popen(
        ["wine", str(c.arch.fixture("splashprobe", "splashprobe.exe")), "-t", "60000"] + gone +
        [bed.winpath(bmp)], env=bed.SESSION.env, stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL)
    try:
        done = bed.launch(c.arch, exe, command_line)
        out, _ = probe.communicate(timeout=90)
    finally:
        if probe.poll() is None:
            probe.kill()
            probe.wait()
    return done, parse_probe(out.decode("latin-1"))


def app_with_splash(c, shadow=None, bits=24):
    bmp = c.folder / "splash.bmp"
    pattern_bmp(bmp, bits=bits)
    sections = bed.settings(params="-Dfixture.waitms=%d" % MAIN_WAIT_MS, splash=bed.winpath(bmp))
    if shadow is not None:
        sections["Display"]["Splash Screen Shadow"] = shadow
    folder = c.private_app(sections)
    return folder / "app.exe", bmp


def hexes(report, key):
    return int(report[key][0], 16) if report.get(key) else None


# ---- The window on screen ------------------------------------------------------------------------

SHADOWS = [
    ("\"true\" gives the drop shadow", "true", CS_DROPSHADOW),
    ("True does not", "True", 0),
    ("TRUE does not", "TRUE", 0),
    ("1 does not", "1", 0),
    ("yes does not", "yes", 0),
    # The INI reader trims blanks around a value and takes off a pair of quotes around it; the
    # quoted "true" shows that a blank kept inside quotes is what stops the shadow.
    ("\"true\" in quotes gives it", "\"true\"", CS_DROPSHADOW),
    ("a blank kept before true does not", "\" true\"", 0),
    ("a blank kept after true does not", "\"true \"", 0),
    ("no value does not", None, 0),
]


@bed.table("splash window", SHADOWS)
def _(c, shadow, shadow_style):
    exe, bmp = app_with_splash(c, shadow)
    done, probe = launch_with_probe(c, exe, bmp)
    c.expect_clean_run(done, bed.record_of(exe.parent))
    if not c.check("window" in probe, "no splash window was seen: %r" % probe):
        return
    cx, cy = (int(v) for v in probe["fullscreen"])
    left, top = int((cx - WIDTH) / 2), int((cy - HEIGHT) / 2)
    c.equal([int(v) for v in probe["rect"]], [left, top, left + WIDTH, top + HEIGHT], "rectangle")
    style = hexes(probe, "style")
    c.equal(style & (WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME), WS_POPUP | WS_VISIBLE,
            "window style %08x" % style)
    exstyle = hexes(probe, "exstyle")
    c.equal(exstyle & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW), WS_EX_TOPMOST | WS_EX_TOOLWINDOW,
            "extended style %08x" % exstyle)
    c.equal(hexes(probe, "classstyle"), CS_DBLCLKS_SAVEBITS | shadow_style, "class style")
    c.equal(probe.get("mismatches"), ["0"], "pixels that differ from the bitmap")
    c.check("gone" in probe, "the splash window outlived the launch")


@bed.case("splash window: gone once main returns, while the process still runs")
def _(c):
    # DestroyJavaVM stands in for the application's remaining thread: it returns only after the
    # probe has written that the window is gone, so the order in the record shows it.
    exe, bmp = app_with_splash(c)
    sections = bed.settings(params="-Dfixture.waitms=%d -Dfixture.destroywaitms=30000"
                            % MAIN_WAIT_MS, splash=bed.winpath(bmp))
    bed.write_ini(exe.with_suffix(".ini"), sections)
    record_file = exe.parent / "bin" / "client" / "jvm-record.txt"
    done, probe = launch_with_probe(c, exe, bmp, gone_file=record_file)
    c.check("gone" in probe, "the probe did not see the window go: %r" % probe)
    record = bed.record_of(exe.parent) or []
    c.expect_clean_run(done, record)
    # The window goes between the thread's detaching (main has returned) and DestroyJavaVM's
    # return; whether the probe sees it before or after DestroyJavaVM is entered is a race.
    order = [line for line in record
             if line in ("main 0", "detach", "probe window gone", "destroy returns")]
    c.equal(order, ["main 0", "detach", "probe window gone", "destroy returns"],
            "order of main, the window's end and the process's end")


@bed.case("splash window: 8-bit palette bitmap shown as drawn")
def _(c):
    exe, bmp = app_with_splash(c, bits=8)
    done, probe = launch_with_probe(c, exe, bmp)
    c.expect_clean_run(done, bed.record_of(exe.parent))
    c.equal(probe.get("mismatches"), ["0"], "pixels that differ from the bitmap")


# ---- No window (an error box tells: it is owned by the splash window only when one exists) ------

BITMAPS = [
    ("a readable bitmap gives the window", "good", "SplashScreenWindow"),
    ("a missing file gives none", "missing", "none"),
    ("a cut file gives none", "cut", "none"),
    ("a text file gives none", "text", "none"),
    ("an empty setting gives none", "empty", "none"),
]


@bed.table("splash bitmap", BITMAPS)
def _(c, kind, owner):
    bmp = c.folder / "splash.bmp"
    if kind in ("good", "cut"):
        pattern_bmp(bmp)
    if kind == "cut":
        bmp.write_bytes(bmp.read_bytes()[:4000])
    if kind == "text":
        bmp.write_text("not a picture\n")
    splash = "" if kind == "empty" else bed.winpath(bmp)
    exe = c.app(bed.settings(main_class=None, splash=splash))
    c.expect_failure(bed.launch(c.arch, exe), bed.msg.NO_MAIN_CLASS, owner=owner)


# A relative bitmap path is relative to the process's current folder, not to the exe's: the
# launcher runs in a folder of its own, and the bitmap lies either there or beside the exe.
RELATIVE_BITMAPS = [
    ("relative to the current folder: shown", "cwd", "SplashScreenWindow"),
    ("relative, beside the exe only: none", "exe", "none"),
]


@bed.table("splash bitmap path", RELATIVE_BITMAPS)
def _(c, where, owner):
    exe = c.app(bed.settings(main_class=None, splash="pics\\splash.bmp"))
    cwd = c.folder / "work"
    cwd.mkdir()
    base = cwd if where == "cwd" else exe.parent
    (base / "pics").mkdir()
    pattern_bmp(base / "pics" / "splash.bmp")
    done = bed.launch(c.arch, exe, cwd=bed.winpath(cwd))
    c.expect_failure(done, bed.msg.NO_MAIN_CLASS, owner=owner)


# ---- Every failure's box is owned by the splash window ------------------------------------------

# (name, what is wrong, expected text given the exe's folder)
FAILURES = [
    ("no runtime anywhere: the download message", "nothing",
     lambda folder: bed.msg.DOWNLOAD % "latest version"),
    ("JRE Path without a JVM library", "explicit", lambda folder: bed.msg.EXPLICIT_JRE),
    ("private runtime without a JVM library", "nojvm",
     lambda folder: bed.msg.NO_JVM % (bed.winpath(folder) + "\\jre\\")),
    ("a JVM library that does not load", "load",
     lambda folder: bed.msg.LOAD % (bed.winpath(folder) + "\\jre\\bin\\client\\jvm.dll", 193)),
    ("a JVM library without JNI_CreateJavaVM", "entry", lambda folder: bed.msg.NO_EXPORT % 127),
    ("the VM is not created", "create", lambda folder: bed.msg.CREATE),
    ("the main class is not found", "mainclass",
     lambda folder: bed.msg.MAIN_CLASS % "com/example/App"),
]


@bed.table("splash owner", FAILURES)
def _(c, fault, text):
    bmp = c.folder / "splash.bmp"
    bed.write_bmp(bmp)
    params = {"create": "-Dfixture.refuse=1", "mainclass": "-Dfixture.missingclass=1"}.get(fault)
    jre_path = None
    if fault == "explicit":
        jre_path = bed.winpath(c.folder / "empty")
        (c.folder / "empty" / "bin").mkdir(parents=True)
    exe = c.app(bed.settings(params=params, jre_path=jre_path, splash=bed.winpath(bmp)))
    if fault == "nothing":
        bed.set_registry(c.arch, [])
    elif fault != "explicit":
        variant = "fakejvm_nocreate" if fault == "entry" else "fakejvm"
        jre = bed.make_jre(c.arch, exe.parent / "jre", jvm_dirs=() if fault == "nojvm" else
                           ("client",), variant=variant)
        if fault == "load":
            (jre / "bin" / "client" / "jvm.dll").write_bytes(b"not a library")
    c.expect_failure(bed.launch(c.arch, exe), text(exe.parent), owner="SplashScreenWindow")


def main():
    # Case folders of our own, so that a run of the other cases is never disturbed; the prefix can
    # be a separate one too (JLAUNCH_WINEPREFIX), for runs beside theirs.
    bed.WORK = bed.BUILD / "wine-splash-tests"
    if os.environ.get("JLAUNCH_WINEPREFIX"):
        bed.PREFIX = Path(os.environ["JLAUNCH_WINEPREFIX"])
    own = [entry for entry in bed.CASES if entry[0].startswith("splash window")
           or entry[0].startswith("splash bitmap") or entry[0].startswith("splash owner")]
    bed.CASES[:] = own
    return bed.main()


if __name__ == "__main__":
    sys.exit(main())
