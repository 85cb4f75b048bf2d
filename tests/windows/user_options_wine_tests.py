#!/usr/bin/env python3
"""The user's tuning on the Windows builds under Wine with the fixture JVM, in the plain and the
UTF-8 console flavours: the user's folders from the prefix's environment and from the shell's
known folders when APPDATA is unset, environment tokens, the user options file as the VM is given
it (after the vendor's options, a byte-order mark, comments, text in the code page), the VM's
refusal answered without the user's options, and the heap share with the 32-bit cap.

The cases use the Wine test bed of wine_tests.py.

Usage: user_options_wine_tests.py [--arch win32|win64] [--filter TEXT] [--keep]
"""
import json
import shutil
import sys
from pathlib import Path

import wine_tests as bed

PREFIX = "user: "
# Plain: the ANSI code page of the locale (1252 here); UTF-8: the manifest's code page.
FLAVOURS = [("plain", "jlaunch-console", "cp1252"), ("UTF-8", "jlaunch-console-utf8", "utf-8")]
LANG = "en_US.UTF-8"


def app(c, name, sections):
    """The console flavour `name` as App.com beside App.ini, with the fixture runtime in runtime\\;
    gives the exe and the runtime's home."""
    folder = c.folder / ("app-" + name)
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copy(c.arch.dir / (name + ".exe"), folder / "App.com")
    runtime = bed.make_jre(c.arch, folder / "runtime")
    sections["Java Runtime Environment"]["JRE Path"] = "$APPDIR\\runtime"
    bed.write_ini(folder / "App.ini", sections)
    return folder / "App.com", runtime


def run(exe, unset=(), env=None):
    """Runs the exe through cmd, each variable of `unset` removed from its environment first;
    gives (exit code, stdout, stderr)."""
    line = "".join("set %s=&& " % name for name in unset) + bed.winpath(exe)
    session = bed.SESSION
    saved = session.env
    session.env = dict(saved, **(env or {}))
    try:
        done = session.run(["wine", "cmd", "/c", line], check=False, timeout=120, lang=LANG)
    finally:
        session.env = saved
    return done.returncode, done.stdout, done.stderr


def prefix_variable(name, unset=()):
    """A variable of the prefix's environment as a program there sees it."""
    line = "".join("set %s=&& " % n for n in unset) + "echo %" + name + "%"
    done = bed.SESSION.run(["wine", "cmd", "/c", line], check=False, lang=LANG)
    return done.stdout.decode("latin-1").strip()


def option_bytes(record):
    return [option.encode("latin-1") for option in bed.options_of(record or [])]


def settings(params, **keys):
    sections = bed.settings(params=params)
    sections["Java Runtime Environment"].update(keys)
    return sections


@bed.case(PREFIX + "user folders and environment tokens from the prefix's environment")
def _(c):
    expected = {
        "c": prefix_variable("APPDATA") + "\\Acme",
        "d": prefix_variable("LOCALAPPDATA") + "\\d",
        "k": prefix_variable("LOCALAPPDATA") + "\\k",
        "h": prefix_variable("USERPROFILE") + "\\h",
        "e": "from unix",
        "f": "dflt",
    }
    c.check(expected["c"].startswith("C:\\"), "the prefix has an APPDATA: %r" % expected["c"])
    params = ('-Dc=$USERCONFIG\\Acme -Dd=$USERDATA\\d -Dk=$USERCACHE\\k -Dh=$USERHOME\\h '
              '"-De=${env:JLAUNCH_T_SET}" -Df=${env:JLAUNCH_T_UNSET:-dflt} -Dp=%APPDATA%$x')
    for flavour, name, _ in FLAVOURS:
        exe, runtime = app(c, name, settings(params))
        code, _, err = run(exe, env={"JLAUNCH_T_SET": "from unix"})
        c.equal(code, 0, flavour + ": exit code (%r)" % err)
        options = bed.options_of(bed.record_of(runtime))
        for key, value in expected.items():
            c.check("-D%s=%s" % (key, value) in options,
                    "%s: -D%s=%s in %r" % (flavour, key, value, options))
        c.check("-Dp=%APPDATA%$x" in options, flavour + ": Windows' own syntax is not a token")


@bed.case(PREFIX + "APPDATA unset: $USERCONFIG is the shell's roaming folder")
def _(c):
    roaming = prefix_variable("APPDATA")
    c.equal(prefix_variable("APPDATA", unset=["APPDATA"]), "%APPDATA%", "APPDATA unset")
    for flavour, name, _ in FLAVOURS:
        exe, runtime = app(c, name, settings("-Dc=$USERCONFIG\\Acme"))
        code, _, err = run(exe, unset=["APPDATA"])
        c.equal(code, 0, flavour + ": exit code (%r)" % err)
        c.equal(bed.options_of(bed.record_of(runtime))[1:2], ["-Dc=%s\\Acme" % roaming],
                flavour + ": the known folder")


@bed.case(PREFIX + "an unset variable without a default stops the launch, naming key and token")
def _(c):
    for flavour, name, _ in FLAVOURS:
        exe, runtime = app(c, name, settings("-Dx=${env:JLAUNCH_T_UNSET}\\y"))
        code, out, err = run(exe)
        c.equal(code, 255, flavour + ": exit code")
        c.equal(err, b'The setting "Virtual Machine Parameters" uses ${env:JLAUNCH_T_UNSET}, '
                     b"but that environment variable is not set.\n", flavour + ": message")
        c.equal(bed.record_of(runtime), None, flavour + ": no VM")


@bed.case(PREFIX + "the user options file after the vendor's options, as the VM is given it")
def _(c):
    text = ("\ufeff# written by the application\r\n\r\n  -Xmx512m  \r\n\t-Dwho=caf\u00e9\r\n"
            "   # -Dcomment=1\n-Dspaced=a  b c\n")
    for flavour, name, codec in FLAVOURS:
        exe, runtime = app(c, name, settings("-Xmx64m -Dwho=vendor",
                                             **{"User Options File": "$APPDIR\\u.options"}))
        folder = exe.parent
        (folder / "u.options").write_bytes(text.encode("utf-8"))
        code, _, err = run(exe)
        c.equal(code, 0, flavour + ": exit code (%r)" % err)
        own = bed.winpath(folder).encode()
        c.equal(option_bytes(bed.record_of(runtime))[1:], [
            b"-Xmx64m", b"-Dwho=vendor", b"-Dsun.java.command=com.example.App",
            b"-Djlaunch.userOptionsFile=" + own + b"\\u.options",
            b"-Xmx512m", "-Dwho=caf\u00e9".encode(codec), b"-Dspaced=a  b c"],
            flavour + ": options")
        # Missing: the property alone.
        (folder / "u.options").unlink()
        (runtime / "bin" / "client" / "jvm-record.txt").unlink()
        code, _, err = run(exe)
        c.equal(code, 0, flavour + ": exit code without the file (%r)" % err)
        c.equal(option_bytes(bed.record_of(runtime))[-1],
                b"-Djlaunch.userOptionsFile=" + own + b"\\u.options", flavour + ": missing file")


@bed.case(PREFIX + "jlaunch-check shows the user's file and the options as the VM gets them")
def _(c):
    exe, runtime = app(c, "jlaunch-console", settings(
        "-Dwho=vendor", **{"User Options File": "$APPDIR\\u.options",
                           "Maximum Heap Percent": "90",
                           "Virtual Machine Parameters 8+": "-Dv8=1",
                           "Virtual Machine Parameters 9+": "--add-opens x=y"}))
    user_file = bed.winpath(exe.parent) + "\\u.options"
    # A Java 8 runtime by its release file: the 8+ key applies, a 9+ key would not.
    (runtime / "release").write_text('JAVA_VERSION="1.8.0_392"\n')
    (exe.parent / "u.options").write_bytes(b"\xef\xbb\xbf-Dwho=user\r\n# c\r\n-Xmx300m\r\n")
    code, _, err = run(exe)
    c.equal(code, 0, "exit code (%r)" % err)
    recorded = bed.options_of(bed.record_of(runtime))
    done = bed.SESSION.run(["wine", str(c.arch.dir / "jlaunch-check.exe"), "--json",
                            bed.winpath(exe)], check=False, lang=LANG)
    report = json.loads(done.stdout.decode("utf-8"))
    c.equal(report["settings"]["vmOptions"], recorded, "the tool's VM options")
    c.equal(report["settings"]["userOptions"],
            {"file": user_file, "state": "read", "options": ["-Dwho=user", "-Xmx300m"]},
            "the user's file")
    c.equal(report["settings"]["virtualMachineParameters8"]["value"], ["-Dv8=1"],
            "a versioned key for the fixture runtime's version")
    c.check("virtualMachineParameters9" not in report["settings"], "no 9+ key for Java 8")
    c.check("-Dv8=1" in recorded and "--add-opens=x=y" not in recorded,
            "the VM got the 8+ key only: %r" % recorded)


@bed.case(PREFIX + "options the VM refuses are left out, the user told; an abort names the file")
def _(c):
    for flavour, name, _ in FLAVOURS:
        exe, runtime = app(c, name, settings("-Dwho=vendor -Dfixture.echo=1",
                                             **{"User Options File": "$APPDIR\\u.options"}))
        (exe.parent / "u.options").write_bytes(b"-Dwho=user\n-Zbad\n")
        code, out, err = run(exe)
        c.equal(code, 0, flavour + ": exit code (%r)" % err)
        record = bed.record_of(runtime) or []
        c.equal(record.count("create"), 2, flavour + ": created twice")
        c.check("refused unrecognised -Zbad" in record, flavour + ": first creation refused")
        last = record[len(record) - record[::-1].index("create"):]
        c.check("option -Zbad" not in last and "option -Dwho=user" not in last,
                flavour + ": second creation without the user's options: %r" % last)
        told = ("The Java VM did not accept the options in the user options file %s\\u.options, "
                "so the application starts without them.\n\nUnrecognized option: -Zbad\n"
                % bed.winpath(exe.parent)).encode()
        c.check(told in err, flavour + ": message %r" % err)
        c.check("main 0" in record, flavour + ": main ran")

        # A VM that ends the process during creation: the file is named as the likely cause.
        (exe.parent / "u.options").write_bytes(b"-Dfixture.abort=1\n")
        code, _, err = run(exe)
        c.equal(code, 255, flavour + ": exit code after an abort")
        told = ("JNI exception: failed to create the Java VM.\nThe likely cause is an option in "
                "the user options file %s\\u.options.\n" % bed.winpath(exe.parent)).encode()
        c.check(told in err, flavour + ": abort message %r" % err)


@bed.case(PREFIX + "heap share of physical memory, capped at 1,024 MB on 32 bits")
def _(c):
    with open("/proc/meminfo") as meminfo:
        total_kb = int(next(line for line in meminfo if line.startswith("MemTotal:")).split()[1])
    share = total_kb * 1024 // (1024 * 1024) * 90 // 100
    expected = min(share, 1024) if c.arch.name == "win32" else share
    for flavour, name, _ in FLAVOURS:
        exe, runtime = app(c, name, settings("-Dx=1", **{"Maximum Heap Percent": "90"}))
        code, _, err = run(exe)
        c.equal(code, 0, flavour + ": exit code (%r)" % err)
        c.equal(bed.options_of(bed.record_of(runtime))[1:3], ["-Xmx%dm" % expected, "-Dx=1"],
                flavour + ": right after the class path")


def main():
    return bed.main_of("wine-user-tests", [entry for entry in bed.CASES if entry[0].startswith(PREFIX)])



if __name__ == "__main__":
    sys.exit(main())
