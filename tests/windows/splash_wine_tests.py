#!/usr/bin/env python3
"""The splash window of the Windows builds under Wine: where it stands, how it looks on screen,
the styles of the live window and its class, and when it goes.

The cases use the Wine test bed of wine_tests.py; splashprobe.exe runs beside the launcher, finds
the window and reads it back while the fixture JVM's main waits.

Usage: splash_wine_tests.py [--arch win32|win64] [--filter TEXT] [--keep]
"""
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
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


# ---- The wait for the application's window ------------------------------------------------------

WAIT_SECONDS = 20

# Wine without a window manager takes up to 2 s to take a window off the screen (it waits for a
# manager's answer), so the window and the timeout come later than that, and a splash that went
# as main returned is still told apart from one that waited. Where the splash goes as main
# returns, main waits long enough for the probe to find the splash, and the window shows only
# later; elsewhere main returns at once (or shows the window itself) and the window shows 4 s
# after main was called.
AS_ABSENT = "-Dfixture.waitms=%d -Dfixture.windowdelayms=%d" % (MAIN_WAIT_MS, MAIN_WAIT_MS + 4000)
AT_ONCE = "-Dfixture.windowdelayms=4000"
GONE_BEFORE_WINDOW = ["main 0", "detach", "probe window gone", "window showing"]

WAITS = [
    # name, "Splash Screen Wait" (None: absent), fixture switches, window mode, expected order
    ("absent: the splash goes as main returns, before the window", None, AS_ABSENT, "thread",
     GONE_BEFORE_WINDOW),
    ("zero: as absent", "0", AS_ABSENT, "thread", GONE_BEFORE_WINDOW),
    ("negative: as absent", "-5", AS_ABSENT, "thread", GONE_BEFORE_WINDOW),
    ("not a number: as absent", "soon", AS_ABSENT, "thread", GONE_BEFORE_WINDOW),
    ("main returns at once, a thread shows the window later: the splash stays until it shows",
     str(WAIT_SECONDS), AT_ONCE, "thread",
     ["main 0", "detach", "window showing", "probe window gone"]),
    ("main shows the window and returns after it closed: the splash goes while main runs",
     str(WAIT_SECONDS), AT_ONCE, "main",
     ["main 0", "window showing", "probe window gone", "window closed", "detach"]),
    ("no window ever: the splash goes at the timeout", "5", AT_ONCE, "none",
     ["main 0", "detach", "probe window gone"]),
]


def tick(record, prefix):
    for line in record:
        if line.startswith(prefix):
            return int(line[len(prefix):])
    return None


@bed.table("splash wait", WAITS)
def _(c, wait, switches, mode, order):
    bmp = c.folder / "splash.bmp"
    pattern_bmp(bmp)
    sections = bed.settings(params="-Dfixture.window=%s %s -Dfixture.destroywaitms=30000"
                            % (mode, switches), splash=bed.winpath(bmp))
    if wait is not None:
        sections["Display"]["Splash Screen Wait"] = wait
    exe = c.private_app(sections) / "app.exe"
    record_file = exe.parent / "bin" / "client" / "jvm-record.txt"
    done, probe = launch_with_probe(c, exe, bmp, gone_file=record_file)
    record = bed.record_of(exe.parent) or []
    c.expect_clean_run(done, record)
    c.check("gone" in probe, "the probe did not see the window go: %r" % probe)
    seen = [line for line in record if line in order]
    c.equal(seen, order, "order of main, the application's window and the splash's end")
    # The splash went by the application's window, not at the timeout; or at the timeout, and not
    # before it (GetTickCount counts in steps of up to 16 ms).
    main_tick, gone_tick = tick(record, "main tick "), tick(record, "probe gone tick ")
    if c.check(None not in (main_tick, gone_tick), "ticks missing: %r" % record):
        shown_for = gone_tick - main_tick
        if mode == "none":
            c.check(shown_for >= int(wait) * 1000 - 16, "gone %d ms after main" % shown_for)
        elif wait == str(WAIT_SECONDS):
            c.check(shown_for < WAIT_SECONDS * 1000, "gone %d ms after main" % shown_for)


# The application ends without a window: the splash goes with it, long before the wait is over.
# After a return the splash waits on while DestroyJavaVM waits for the application's last thread,
# and goes when it returns; after a throw it goes at once (DestroyJavaVM's stand-in for a thread
# still running then waits for the probe to see it go).
ENDS = [
    # name, fixture switches, exit code, expected order
    ("main returns at once and nothing runs on: gone as the application ends", "", 0,
     ["main 0", "detach", "destroy", "probe window gone"]),
    ("main throws: gone at once", "-Dfixture.throw=1 -Dfixture.destroywaitms=30000", -1,
     ["main 0", "probe window gone", "destroy returns"]),
]


@bed.table("splash wait: the application ends", ENDS)
def _(c, switches, exit_code, order):
    bmp = c.folder / "splash.bmp"
    pattern_bmp(bmp)
    sections = bed.settings(params="-Dfixture.window=none %s" % switches, splash=bed.winpath(bmp))
    sections["Display"]["Splash Screen Wait"] = str(WAIT_SECONDS)
    exe = c.private_app(sections) / "app.exe"
    record_file = exe.parent / "bin" / "client" / "jvm-record.txt"
    done, probe = launch_with_probe(c, exe, bmp, gone_file=record_file)
    record = bed.record_of(exe.parent) or []
    c.expect_exit(done, exit_code)
    c.expect_clean_record(record)
    c.check("gone" in probe, "the probe did not see the window go: %r" % probe)
    c.equal([line for line in record if line in order], order, "order of main and the splash's end")
    # Wine without a window manager takes up to 2 s to take a window off the screen.
    main_tick, gone_tick = tick(record, "main tick "), tick(record, "probe gone tick ")
    if c.check(None not in (main_tick, gone_tick), "ticks missing: %r" % record):
        c.check(gone_tick - main_tick < WAIT_SECONDS * 1000 // 2,
                "gone %d ms after main" % (gone_tick - main_tick))


@bed.case("splash wait: a failure before main is still owned by the splash window")
def _(c):
    bmp = c.folder / "splash.bmp"
    pattern_bmp(bmp)
    sections = bed.settings(main_class=None, splash=bed.winpath(bmp))
    sections["Display"]["Splash Screen Wait"] = "30"
    done = bed.launch(c.arch, c.app(sections))
    c.expect_failure(done, bed.msg.NO_MAIN_CLASS, owner="SplashScreenWindow")


# ---- The manifest --------------------------------------------------------------------------------

MANIFEST = "{urn:schemas-microsoft-com:asm.v1}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
ASM3 = "{urn:schemas-microsoft-com:asm.v3}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
WINDOWS_7_TO_11 = {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                   "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}


# Every flavour of the launcher carries the same settings (the UTF-8 ones add their code page).
FLAVOURS = [(name, name + ".exe") for name in
            ("jlaunch", "jlaunch-console", "jlaunch-utf8", "jlaunch-console-utf8")]


@bed.table("manifest: read back from the executable", FLAVOURS)
def _(c, file_name):
    done = bed.SESSION.run(["wine", str(c.arch.fixture("splashprobe", "splashprobe.exe")), "-m",
                            bed.winpath(c.arch.dir / file_name)], check=False)
    if not c.equal(done.returncode, 0, "manifest resource found"):
        return
    root = ElementTree.fromstring(done.stdout)
    settings = root.find(ASM3 + "application/" + ASM3 + "windowsSettings")
    if not c.check(settings is not None, "no windowsSettings"):
        return
    text = {element.tag: element.text for element in settings}
    c.equal(text.get(SETTINGS_2016 + "dpiAwareness"), "PerMonitorV2, PerMonitor", "dpiAwareness")
    c.equal(text.get(SETTINGS_2005 + "dpiAware"), "true/pm", "dpiAware")
    c.equal(text.get(SETTINGS_2016 + "longPathAware"), "true", "longPathAware")
    supported = {element.get("Id") for element in root.iter(COMPATIBILITY + "supportedOS")}
    c.equal(supported, WINDOWS_7_TO_11, "supported systems")
    controls = [element.get("name") for element in root.iter(MANIFEST + "assemblyIdentity")]
    c.check("Microsoft.Windows.Common-Controls" in controls, "common controls: %r" % controls)
    c.equal(root.find(MANIFEST + "assemblyIdentity").get("processorArchitecture"),
            c.arch.manifest_arch, "architecture")


def main():
    own = ("splash window", "splash bitmap", "splash owner", "splash wait", "manifest")
    return bed.main_of("wine-splash-tests",
                       [entry for entry in bed.CASES if entry[0].startswith(own)])



if __name__ == "__main__":
    sys.exit(main())
