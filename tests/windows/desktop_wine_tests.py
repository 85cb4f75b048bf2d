#!/usr/bin/env python3
"""The [Application] section on the Windows builds under Wine with the fixture JVM: one instance
through the Local\\ mutex and the named pipe (across bitnesses and between the GUI and the console
flavour), the taskbar identity, the restart and its limit, the working folder.

The cases use the Wine test bed of wine_tests.py.

Usage: desktop_wine_tests.py [--arch win32|win64] [--filter TEXT] [--keep]
"""
import os
import shutil
import subprocess
import sys
import time

import wine_tests as bed

PREFIX = "desktop: "
MAIN = "com.example.App"


def other_arch(arch):
    return [a for a in bed.ARCHES if a is not arch][0]


def flavour_exe(arch, flavour):
    return arch.dir / (flavour + ".exe")


def desktop_app(c, application, params=None, folder_name="App"):
    """An install folder with MyApp.ini ([Application] as given) and the fixture runtime in its
    runtime\\ folder; gives the folder and the runtime."""
    folder = c.folder / folder_name
    runtime = bed.make_jre(c.arch, folder / "runtime")
    sections = bed.settings(main_class=MAIN, params=params, jre_path="$APPDIR\\runtime")
    sections["Application"] = application
    bed.write_ini(folder / "MyApp.ini", sections)
    return folder, runtime


def place(folder, arch, flavour, extension=".exe"):
    """The flavour of `arch` as MyApp<extension> in `folder` (both find MyApp.ini)."""
    exe = folder / ("MyApp" + extension)
    shutil.copy(flavour_exe(arch, flavour), exe)
    return exe


class Background:
    """A Wine process started without waiting; its output in files."""

    def __init__(self, c, args, cwd=None, env=None):
        self.out = open(c.folder / ("out-%d" % time.monotonic_ns()), "a+b")
        self.err = open(c.folder / ("err-%d" % time.monotonic_ns()), "a+b")
        self.process = subprocess.Popen(
            ["wine"] + [str(a) for a in args], cwd=cwd, env=dict(bed.SESSION.env, **(env or {})),
            stdout=self.out, stderr=self.err, stdin=subprocess.DEVNULL)

    def wait(self, seconds=60):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None

    def stderr(self):
        self.err.flush()
        self.err.seek(0)
        return self.err.read().decode("latin-1")


def wait_for(runtime, prefix, count=1, seconds=60):
    """The record once `count` of its lines start with `prefix` (bounded)."""
    end = time.monotonic() + seconds
    while True:
        record = bed.record_of(runtime) or []
        if len([line for line in record if line.startswith(prefix)]) >= count:
            return record
        if time.monotonic() > end:
            return record
        time.sleep(0.1)


def lines_starting(record, prefix):
    return [line for line in record or [] if line.startswith(prefix)]


def hex_of(text):
    return text.encode("utf-8").hex()


HANDOVER = [
    # (why, the first: (same bitness?, flavour), the later one: (same bitness?, flavour))
    ("GUI first, console later", (True, "jlaunch"), (True, "jlaunch-console")),
    ("console first, GUI of the other bitness later", (True, "jlaunch-console"), (False, "jlaunch")),
    ("UTF-8 GUI first, console of the other bitness later", (True, "jlaunch-utf8"),
     (False, "jlaunch-console")),
]


@bed.table(PREFIX + "later launch hands its folder and arguments over", HANDOVER)
def _(c, first_kind, later_kind):
    folder, runtime = desktop_app(c, {"Single Instance": "Acme.MyApp." + c.arch.name,
                                      "Instance Handler": MAIN + ".handle"},
                                  params="-Dfixture.waitms=9000")
    first_exe = place(folder, c.arch if first_kind[0] else other_arch(c.arch), first_kind[1])
    later_exe = place(folder, c.arch if later_kind[0] else other_arch(c.arch), later_kind[1],
                      ".com" if "console" in later_kind[1] else "2.exe")
    if later_exe.name == "MyApp2.exe":
        shutil.copy(folder / "MyApp.ini", folder / "MyApp2.ini")
    first = Background(c, [first_exe, "first"], cwd=folder)
    record = wait_for(runtime, "main ")
    if not c.check(lines_starting(record, "main "), "the first never reached main: "
                   + first.stderr()):
        first.wait()
        return
    elsewhere = c.folder / "elsewhere"
    elsewhere.mkdir()
    started = time.monotonic()
    later = Background(c, [later_exe, "caf\u00e9", "two words", ""], cwd=elsewhere)
    code = later.wait()
    seconds = time.monotonic() - started
    c.equal(code, 0, "the later launch's exit code")
    c.check(seconds < 10, "the later launch took %.1f s" % seconds)
    record = wait_for(runtime, "handler arg ", 3, 20)
    c.equal(len(lines_starting(record, "create")), 1, "VMs created")
    c.equal(lines_starting(record, "handler "), [
        "handler " + hex_of(bed.winpath(elsewhere)),
        "handler arg 0 " + hex_of("caf\u00e9"),
        "handler arg 1 " + hex_of("two words"),
        "handler arg 2 ",
    ], "handler calls")
    c.check("attach daemon" in record, "the handler's thread was not attached as a daemon")
    c.equal(first.wait(), 0, "the first's exit code")
    c.expect_clean_record(record)


@bed.case(PREFIX + "a later launch without a handler still ends, the first goes on")
def _(c):
    folder, runtime = desktop_app(c, {"Single Instance": "Acme.NoHandler." + c.arch.name},
                                  params="-Dfixture.waitms=6000")
    first_exe = place(folder, c.arch, "jlaunch")
    first = Background(c, [first_exe], cwd=folder)
    if not c.check(lines_starting(wait_for(runtime, "main "), "main "), "no main"):
        first.wait()
        return
    later = Background(c, [first_exe, "x"], cwd=folder)
    c.equal(later.wait(), 0, "the later launch's exit code")
    c.equal(first.wait(), 0, "the first's exit code")
    record = bed.record_of(runtime)
    c.equal(len(lines_starting(record, "create")), 1, "VMs created")
    c.equal(lines_starting(record, "handler "), [], "handler calls")


@bed.case(PREFIX + "AppUserModelID set before any window (Wine's fixme line names it)")
def _(c):
    folder, runtime = desktop_app(c, {"AppUserModelID": "Acme.MyApp.Main"})
    bed.write_bmp(folder / "splash.bmp")
    sections = bed.settings(main_class=MAIN, jre_path="$APPDIR\\runtime",
                            splash="$APPDIR\\splash.bmp")
    sections["Application"] = {"AppUserModelID": "Acme.MyApp.Main"}
    bed.write_ini(folder / "MyApp.ini", sections)
    exe = place(folder, c.arch, "jlaunch-console")
    run = Background(c, [exe], cwd=folder, env={"WINEDEBUG": "fixme+shcore"})
    c.equal(run.wait(), 0, "exit code")
    err = run.stderr()
    c.check('SetCurrentProcessExplicitAppUserModelID L"Acme.MyApp.Main"' in err,
            "no fixme line with the id: " + err[-2000:])
    # Absent: no call at all.
    bed.write_ini(folder / "MyApp.ini", bed.settings(main_class=MAIN, jre_path="$APPDIR\\runtime"))
    run = Background(c, [exe], cwd=folder, env={"WINEDEBUG": "fixme+shcore"})
    c.equal(run.wait(), 0, "exit code without the key")
    c.check("SetCurrentProcessExplicitAppUserModelID" not in run.stderr(), "called without the key")


@bed.case(PREFIX + "restart on the exit code, the same arguments and folder, at most five")
def _(c):
    folder, runtime = desktop_app(c, {"Restart Exit Code": "42",
                                      "Single Instance": "Acme.Restart." + c.arch.name},
                                  params="-Dfixture.exit=42 -Dfixture.cwd=1")
    exe = place(folder, c.arch, "jlaunch-console")
    elsewhere = c.folder / "elsewhere"
    elsewhere.mkdir()
    first = Background(c, [exe, "caf\u00e9", "two words"], cwd=elsewhere,
                       env={"WINEDEBUG": os.environ.get("DESKTOP_DEBUG", "-all")})
    c.equal(first.wait(), 0, "the first's exit code")
    # Each process exits with 42; five restarts, then the sixth passes the code on.
    end = time.monotonic() + 90
    while "Not restarting" not in first.stderr() and time.monotonic() < end:
        time.sleep(0.2)
    c.check("Not restarting after exit code 42: 5 restarts within 60 seconds" in first.stderr(),
            "no word of the limit: " + first.stderr()[-2000:])
    record = bed.record_of(runtime)
    c.equal(len(lines_starting(record, "create")), 6, "processes that created a VM")
    c.equal(set(lines_starting(record, "cwd ")), {"cwd " + hex_of(bed.winpath(elsewhere))},
            "current folders")
    arguments = lines_starting(record, "arg ")
    c.equal(len(arguments), 12, "arguments of all runs")
    c.equal(set(arguments), {"arg 0 " + "caf\u00e9".encode("cp1252").hex(),
                             "arg 1 " + hex_of("two words")}, "arguments")


@bed.case(PREFIX + "working folder from the settings, and a missing one named")
def _(c):
    folder, runtime = desktop_app(c, {"Working Directory": "$APPDIR\\work"},
                                  params="-Dfixture.cwd=1")
    (folder / "work").mkdir()
    exe = place(folder, c.arch, "jlaunch")
    elsewhere = c.folder / "elsewhere"
    elsewhere.mkdir()
    done = bed.launch(c.arch, exe, b"MyApp.exe", cwd=bed.winpath(elsewhere))
    record = bed.record_of(runtime)
    c.expect_clean_run(done, record)
    c.equal(lines_starting(record, "cwd "), ["cwd " + hex_of(bed.winpath(folder / "work"))],
            "the application's current folder")

    (folder / "work").rmdir()
    done = bed.launch(c.arch, exe, b"MyApp.exe", cwd=bed.winpath(elsewhere))
    c.expect_exit(done, -1)
    c.check(len(done.boxes) == 1 and bed.winpath(folder / "work") in done.boxes[0].get("text", ""),
            "no message naming the folder: %r" % done.boxes)


def main():
    return bed.main_of("wine-desktop-tests", [entry for entry in bed.CASES if entry[0].startswith(PREFIX)])



if __name__ == "__main__":
    sys.exit(main())
