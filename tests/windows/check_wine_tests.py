#!/usr/bin/env python3
"""jlaunch-check.exe under Wine against jlaunch.exe's own outcome: the registry cases of
wine_tests.py (the real Wine registry and the fixture JVM library), a JVM library of the other
bitness, one that imports a DLL that exists nowhere, no settings file, and usage errors. The tool
must name the runtime the launcher loaded and the message box it showed, word for word.

Usage: check_wine_tests.py [--arch win32|win64] [--filter TEXT] [--keep]
"""
import json
import shutil
import sys
from pathlib import Path

import wine_tests as bed


def tool(arch):
    return arch.dir / "jlaunch-check.exe"


def other_arch(arch):
    return [a for a in bed.ARCHES if a is not arch][0]


def check(arch, exe, *args, json_output=True, tool_arch=None):
    """Runs the tool of `tool_arch` (the launcher's own by default) on `exe`; gives its exit code
    and its report (parsed JSON, or the text)."""
    command = ["wine", str(tool(tool_arch or arch))] + (["--json"] if json_output else [])
    command += [bed.winpath(exe) if isinstance(exe, Path) else exe, *args]
    done = bed.SESSION.run(command, check=False)
    out = done.stdout.decode("latin-1")
    if not json_output:
        return done.returncode, out
    try:
        return done.returncode, json.loads(out)
    except ValueError:
        raise AssertionError("no JSON from the tool (exit %d): %r %r"
                             % (done.returncode, out, done.stderr))


def expect_same(c, launched, code, report, what=""):
    """The tool's verdict is the launcher's outcome: the VM reached, or the same message."""
    if launched.boxes:
        c.equal(code, 1, what + "tool's exit code")
        c.equal(report["ok"], False, what + "ok")
        c.equal(report["message"], launched.boxes[0].get("text"), what + "message")
    else:
        c.equal(launched.exit, 0, what + "launcher's exit code")
        c.equal(code, 0, what + "tool's exit code")
        c.equal(report["ok"], True, what + "ok")
        c.equal(report["message"], None, what + "message")


# The cases of this driver: those it registers on the test bed after this point.
FIRST_CASE = len(bed.CASES)
case = bed.case


def _registry_row(row):
    name, entries, keywords, expected = row

    def run(c):
        exe, homes = bed.registry_case(c, entries, keywords)
        launched = bed.launch(c.arch, exe)
        code, report = check(c.arch, exe)
        expect_same(c, launched, code, report)
        loaded = [key for key, home in homes.items() if bed.record_of(home)]
        chosen = [r for r in report["runtimes"] if r["chosen"]]
        if expected in homes:
            c.equal(loaded, [expected], "JREs loaded")
            home = bed.winpath(homes[expected]) + "\\"
            c.equal([r["home"] for r in chosen], [home], "chosen runtime's home")
            c.equal(report["jreHome"], home, "jreHome")
            c.equal(report["jvmLibrary"], home + "bin\\client\\jvm.dll", "jvmLibrary")
            c.equal(report["machine"]["match"], True, "machine match")
            key = "Software\\JavaSoft\\" + expected
            c.check(chosen and chosen[0]["source"].startswith("HKEY_LOCAL_MACHINE\\" + key + " ("),
                    "source of the chosen runtime: %r" % chosen)
        else:
            c.equal(chosen, [], "chosen runtimes")
        # Every registered name is listed, in range or not. (The test bed cannot delete keys of
        # the 64-bit view, so earlier cases' keys, whose folders are gone, may be listed too.)
        listed = {r["source"].split(" (")[0].split("JavaSoft\\")[1] for r in report["runtimes"]}
        registered = {e if isinstance(e, str) else e[0] for e in entries}
        c.check(registered <= listed, "runtimes not listed: %s" % sorted(registered - listed))

    return ("registry: " + name, run)


bed.CASES += [_registry_row(row) for row in bed.REGISTRY]


@case("the registry view is the launcher's, not the tool's")
def _(c):
    # The other bitness's tool, on this launcher: only a runtime in the launcher's view counts.
    home = bed.make_jre(c.arch, c.folder / "mine")
    theirs = bed.make_jre(c.arch, c.folder / "theirs")
    other_view = "/reg:64" if c.arch.reg_view == "/reg:32" else "/reg:32"
    # The 64-bit view first: Wine's import of a key deletion there empties the 32-bit view.
    views = [(c.arch.reg_view, "1.6", home), (other_view, "1.7", theirs)]
    for view, name, folder in sorted(views, key=lambda v: v[0] != "/reg:64"):
        bed.set_registry(c.arch, [(bed.JRE + name, bed.sz(folder))], view=view)
    try:
        exe = c.app(bed.settings())
        launched = bed.launch(c.arch, exe)
        code, report = check(c.arch, exe, tool_arch=other_arch(c.arch))
        expect_same(c, launched, code, report)
        homes = {r["home"]: r for r in report["runtimes"]}
        mine = homes.get(bed.winpath(home) + "\\")
        c.check(mine and mine["chosen"], "the launcher's view's runtime not chosen: %r" % mine)
        c.check(bed.winpath(theirs) + "\\" not in homes, "the other view's runtime listed")
        view = "(%s-bit view)" % ("32" if c.arch.name == "win32" else "64")
        c.check(mine and mine["source"].endswith(view), "view named: %r" % mine)
    finally:
        bed.set_registry(c.arch, [], view=other_view)


@case("a JVM library of the other bitness")
def _(c):
    other = other_arch(c.arch)
    home = bed.make_jre(other, c.folder / "other")
    exe = c.app(bed.settings(jre_path=bed.winpath(home)))
    launched = bed.launch(c.arch, exe)
    code, report = check(c.arch, exe)
    expect_same(c, launched, code, report)
    c.check("(errno = 193)" in (report["message"] or ""), "message: %r" % report["message"])
    bits = {"win32": "32", "win64": "64"}
    c.equal(report["machine"]["match"], False, "machine match")
    c.check(report["machine"]["library"].startswith("PE32+ (64-bit)" if other.name == "win64"
                                                    else "PE32 (32-bit)"),
            "library machine: %r" % report["machine"])
    code, text = check(c.arch, exe, json_output=False)
    c.check("this %s-bit launcher cannot load a %s-bit JVM library"
            % (bits[c.arch.name], bits[other.name]) in text, "no plain sentence in %r" % text)


@case("a JVM library that imports a DLL that exists nowhere")
def _(c):
    home = bed.make_jre(c.arch, c.folder / "nodep", dep=False)
    exe = c.app(bed.settings(jre_path=bed.winpath(home)))
    launched = bed.launch(c.arch, exe)
    code, report = check(c.arch, exe)
    expect_same(c, launched, code, report)
    c.check("(errno = 126)" in (report["message"] or ""), "message: %r" % report["message"])
    c.equal(report["missingImports"], ["fakedep.dll"], "missing imports")
    c.equal(report["machine"]["match"], True, "machine match")


@case("the imported DLL is found in bin\\ and the library's folder, not beside the launcher")
def _(c):
    # The launcher loads the library with the altered search order, which puts the library's own
    # folder where the launcher's would be.
    for place, missing in (("bin", []), ("library", []), ("launcher", ["fakedep.dll"])):
        home = bed.make_jre(c.arch, c.folder / place / "jre", dep=place == "bin")
        exe = c.app(bed.settings(jre_path=bed.winpath(home)), folder=c.folder / place / "app")
        beside = {"library": home / "bin" / "client", "launcher": exe.parent}.get(place)
        if beside:
            shutil.copy(c.arch.fixture("fakedep", "fakedep.dll"), beside / "fakedep.dll")
        launched = bed.launch(c.arch, exe)
        code, report = check(c.arch, exe)
        expect_same(c, launched, code, report, place + ": ")
        c.equal(report["missingImports"], missing, place + ": missing imports")


@case("private runtime, explicit path, and a folder named jvm.dll")
def _(c):
    home = c.private_app()
    launched = bed.launch(c.arch, home / "app.exe")
    code, report = check(c.arch, home / "app.exe")
    expect_same(c, launched, code, report, "private: ")
    c.equal([f["isRuntime"] for f in report["privateRuntime"]], [True], "private folders")
    c.equal(report["jreHome"], bed.winpath(home) + "\\", "jreHome")

    exe = c.app(bed.settings(jre_path=bed.winpath(c.folder / "none")), folder=c.folder / "x")
    launched = bed.launch(c.arch, exe)
    code, report = check(c.arch, exe)
    expect_same(c, launched, code, report, "explicit: ")
    c.equal([p["exists"] for p in report["explicitPath"]["probed"]], [False] * 4, "probed")

    folder = c.folder / "dll"
    bed.jvm_folder_named_dll(folder)
    exe = c.app(bed.settings(jre_path=bed.winpath(folder)), folder=c.folder / "y")
    launched = bed.launch(c.arch, exe)
    code, report = check(c.arch, exe)
    expect_same(c, launched, code, report, "folder: ")


# The tool's ARGUMENTS are split as the launcher splits its own line (blanks only, no escape
# character), not as the C runtime splits argv: the rows of the launcher's own table, and one
# where the two rules part ways, for which the launcher is run too.
TOOL_LINES = [row for row in bed.COMMAND_LINES if row[1].startswith(b"app.exe ")] + [
    ("a quoted folder that ends in a backslash", b'app.exe "C:\\Data Folder\\" -nosplash',
     [b"C:\\Data Folder\\", b"-nosplash"]),
]


@bed.table("the tool's command line", TOOL_LINES)
def _(c, line, expected):
    home = c.private_app()
    rest = line[len(b"app.exe "):]
    tool_line = b'jlaunch-check.exe --json "%s" %s' % (bed.winpath(home / "app.exe").encode(), rest)
    done = bed.launch(c.arch, tool(c.arch), tool_line)
    # The report, between msgbox.exe's own lines.
    out = done.stdout
    try:
        report = json.loads(out[out.index("{"):out.rindex("}") + 1])
    except ValueError:
        c.check(False, "no JSON from the tool: %r" % out[:2000])
        return
    c.equal(done.exit, 0, "tool's exit code")
    c.equal(report["arguments"], [a.decode("latin-1") for a in expected], "arguments")
    c.equal(report["settings"]["splashSuppressed"],
            b"-nosplash" in expected or b"/nosplash" in expected, "splash suppressed")
    if line not in [row[1] for row in bed.COMMAND_LINES]:
        launched = bed.launch(c.arch, home / "app.exe", line)
        c.equal(bed.args_of(bed.record_of(home) or []), expected, "the launcher's main arguments")


@case("no settings file")
def _(c):
    exe = c.app(None)
    launched = bed.launch(c.arch, exe)
    code, report = check(c.arch, exe)
    expect_same(c, launched, code, report)
    c.equal(report["settingsFound"], False, "settingsFound")
    c.equal(report["settingsFile"], bed.winpath(exe.parent / "app.ini"), "settingsFile")


@case("usage errors")
def _(c):
    for args, expected in (([], 2), (["--json"], 2), (["--bogus", "x.exe"], 2),
                           ([bed.winpath(c.folder / "nothing.exe")], 2),
                           ([bed.winpath(c.folder)], 2), (["--help"], 0)):
        done = bed.SESSION.run(["wine", str(tool(c.arch))] + args, check=False)
        c.equal(done.returncode, expected, "exit code of %r" % args)
        stream = done.stdout if expected == 0 else done.stderr
        c.check(b"usage: jlaunch-check" in stream, "no usage text for %r" % args)


def main():
    # Each launcher is also checked with the tool of the other bitness.
    for arch in bed.ARCHES:
        if not tool(arch).exists():
            sys.exit("missing %s: build it first" % tool(arch))
    bed.WORK = bed.WORK.parent / "wine-check-tests"
    bed.CASES[:] = bed.CASES[FIRST_CASE:]
    return bed.main()

if __name__ == "__main__":
    sys.exit(main())
