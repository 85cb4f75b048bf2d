#!/usr/bin/env python3
"""Settings as vendors write them, on the Windows builds under Wine with the fixture JVM: $APPDIR
from another current folder, class path wildcards with backslashes and ";", the two-word module
options, and sun.java.command.

The cases use the Wine test bed of wine_tests.py.

Usage: settings_wine_tests.py [--arch win32|win64] [--filter TEXT] [--keep]
"""
import subprocess
import sys

import wine_tests as bed
import messages as msg  # noqa: E402  (on the path once wine_tests is imported)

PREFIX = "settings: "


def sun_java_command(text):
    return "-Dsun.java.command=" + text


def touch(folder, *names):
    folder.mkdir(parents=True, exist_ok=True)
    for name in names:
        (folder / name).write_bytes(b"")


def app_folder(c):
    """An install folder, an exe in it and the fixture runtime in its runtime\\ folder (a name
    that is not probed for a private JRE)."""
    folder = c.folder / "Program Files" / "App"
    runtime = bed.make_jre(c.arch, folder / "runtime")
    return folder, runtime


@bed.case(PREFIX + "$APPDIR in every key, started from another current folder")
def _(c):
    folder, runtime = app_folder(c)
    touch(folder / "lib", "z.jar", "B.JAR", "a.jar", "notes.txt")
    bed.write_bmp(folder / "splash.bmp")
    own = bed.winpath(folder)
    sections = bed.settings(class_path="$APPDIR\\lib\\*;$APPDIR\\classes",
                            params='"-Dhome=$APPDIR\\x y" -Dz=$APPDIR',
                            jre_path="$APPDIR\\runtime", splash="$APPDIR\\splash.bmp")
    exe = c.app(sections, folder=folder)
    elsewhere = c.folder / "elsewhere"
    elsewhere.mkdir()
    done = bed.launch(c.arch, exe, b"app.exe", cwd=bed.winpath(elsewhere))
    record = bed.record_of(runtime)
    c.expect_clean_run(done, record)
    if record:
        lib = own + "\\lib\\"
        c.equal(bed.options_of(record), [
            "-Djava.class.path=%sB.JAR;%sa.jar;%sz.jar;%s\\classes" % (lib, lib, lib, own),
            "-Dhome=%s\\x y" % own, "-Dz=" + own, sun_java_command("com.example.App")],
            "VM options")

    # The splash window was found: an error box is then owned by it.
    sections = bed.settings(main_class=None, splash="$APPDIR\\splash.bmp")
    bed.write_ini(folder / "app.ini", sections)
    done = bed.launch(c.arch, exe, b"app.exe", cwd=bed.winpath(elsewhere))
    c.expect_failure(done, msg.NO_MAIN_CLASS, owner="SplashScreenWindow")

    # Relative paths keep following the current folder.
    bed.write_ini(folder / "app.ini", bed.settings(jre_path="runtime"))
    done = bed.launch(c.arch, exe, b"app.exe", cwd=bed.winpath(elsewhere))
    c.expect_failure(done, msg.EXPLICIT_JRE)


WILDCARDS = [
    ("backslash, name order, .JAR, no other files", "lib\\*",
     "lib\\B.JAR;lib\\a.jar;lib\\d.jar;lib\\z.jar"),
    ("forward slash", "lib/*;x", "lib/B.JAR;lib/a.jar;lib/d.jar;lib/z.jar;x"),
    ("* alone is the current folder", "*;other.jar", "top.jar;other.jar"),
    ("empty and missing folders contribute nothing", "empty\\*;a.jar;missing\\*", "a.jar"),
    ("only empty folders", "empty\\*", ""),
    ("*.jar is no wildcard", "lib\\*.jar;lib\\a*", "lib\\*.jar;lib\\a*"),
    ("full path", "$APPDIR\\lib\\*", "{own}\\lib\\B.JAR;{own}\\lib\\a.jar;{own}\\lib\\d.jar;"
     "{own}\\lib\\z.jar"),
]


@bed.table(PREFIX + "class path wildcard", WILDCARDS)
def _(c, class_path, expected):
    folder, runtime = app_folder(c)
    # Made out of order; a folder named like a jar counts, as it does for the java command.
    touch(folder / "lib", "z.jar", "B.JAR", "a.jar", "notes.txt", "c.Jar", "x.jar.bak")
    (folder / "lib" / "d.jar").mkdir()
    (folder / "empty").mkdir()
    touch(folder, "top.jar")
    exe = c.app(bed.settings(class_path=class_path, jre_path="$APPDIR\\runtime"), folder=folder)
    done = bed.launch(c.arch, exe, b"app.exe", cwd=bed.winpath(folder))
    record = bed.record_of(runtime)
    c.expect_clean_run(done, record)
    if record:
        c.equal(bed.options_of(record)[:1],
                ["-Djava.class.path=" + expected.format(own=bed.winpath(folder))], "class path")


@bed.case(PREFIX + "class path wildcard: code page 932, a name ending in a byte like a backslash")
def _(c):
    # 表 is 95 5C: "表*" ends in bytes that look like "\\*" but is no wildcard, while "表\\*" is.
    if not c.check(subprocess.run("locale -a | grep -qix ja_JP.utf8", shell=True).returncode == 0,
                   "locale ja_JP.UTF-8 missing (scripts/install-deps.sh makes it)"):
        return
    folder, runtime = app_folder(c)
    touch(folder / "\u8868", "x.jar")
    touch(folder, "\u8868.jar")
    exe = c.app(None, folder=folder)
    bed.write_ini(folder / "app.ini", bed.settings(
        class_path="\u8868*;\u8868\\*".encode("cp932"), jre_path="$APPDIR\\runtime"))
    done = bed.launch(c.arch, exe, b"app.exe", cwd=bed.winpath(folder), lang="ja_JP.UTF-8")
    record = bed.record_of(runtime)
    c.expect_clean_run(done, record)
    if record:
        expected = "-Djava.class.path=\u8868*;\u8868\\x.jar".encode("cp932").decode("latin-1")
        c.equal(bed.options_of(record)[:1], [expected], "class path")


MODULE_OPTIONS = [
    ("each two-word form joined",
     "--add-opens java.base/java.lang=ALL-UNNAMED -p $APPDIR\\mods --module-path m2 "
     "--upgrade-module-path u --add-modules jdk.httpserver --limit-modules java.base "
     "--add-exports a/b=c --add-reads a=b --patch-module java.base=p.jar "
     "--enable-native-access ALL-UNNAMED -Dlast=1",
     ["--add-opens=java.base/java.lang=ALL-UNNAMED", "--module-path={own}\\mods",
      "--module-path=m2", "--upgrade-module-path=u", "--add-modules=jdk.httpserver",
      "--limit-modules=java.base", "--add-exports=a/b=c", "--add-reads=a=b",
      "--patch-module=java.base=p.jar", "--enable-native-access=ALL-UNNAMED", "-Dlast=1"],
     False),
    ("one-word forms and values untouched", "--add-opens=a=b -Dp=--add-modules --add-reads=x",
     ["--add-opens=a=b", "-Dp=--add-modules", "--add-reads=x"], False),
    # The fixture, like a real VM, refuses the two-word form: it was passed as written.
    ("a last word without its value stays, and the VM refuses it", "-Dx=1 --add-opens",
     ["-Dx=1", "--add-opens"], True),
]


@bed.table(PREFIX + "module options", MODULE_OPTIONS)
def _(c, params, expected, refused):
    folder, runtime = app_folder(c)
    exe = c.app(bed.settings(params=params, jre_path="$APPDIR\\runtime"), folder=folder)
    done = bed.launch(c.arch, exe)
    record = bed.record_of(runtime)
    if refused:
        c.expect_failure(done, msg.create_with("Unrecognized option: " + expected[-1]))
    else:
        c.expect_clean_run(done, record)
    if record:
        c.equal(bed.options_of(record)[1:],
                [e.format(own=bed.winpath(folder)) for e in expected]
                + [sun_java_command("com.example.App")], "VM options")


SUN_JAVA_COMMAND = [
    ("main class as written and the arguments", "com.example.App", None,
     b'app.exe a "two words" "" caf\xe9', ["com.example.App a two words  caf\xe9"]),
    ("slashed main class", "com/example/App", "-Xmx1m", b"app.exe", ["com/example/App"]),
    ("the settings' own value is kept", "com.example.App", '-Xmx1m "-Dsun.java.command=Mine x"',
     b"app.exe a", []),
]


@bed.table(PREFIX + "sun.java.command", SUN_JAVA_COMMAND)
def _(c, main_class, params, line, expected):
    folder, runtime = app_folder(c)
    exe = c.app(bed.settings(main_class=main_class, params=params, jre_path="$APPDIR\\runtime"),
                folder=folder)
    done = bed.launch(c.arch, exe, line)
    record = bed.record_of(runtime)
    c.expect_clean_run(done, record)
    if record:
        options = bed.options_of(record)
        given = [o for o in options if o.startswith(sun_java_command(""))]
        if expected:
            c.equal(options[-1], sun_java_command(expected[0]), "last VM option")
            c.equal(len(given), 1, "sun.java.command options")
        else:
            c.equal(given, [sun_java_command("Mine x")], "sun.java.command options")


def main():
    return bed.main_of("wine-settings-tests", [entry for entry in bed.CASES if entry[0].startswith(PREFIX)])



if __name__ == "__main__":
    sys.exit(main())
