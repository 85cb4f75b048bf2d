#!/usr/bin/env python3
"""jlaunch-check against the Linux launcher's own outcome: each case lays out an install in a
temporary folder (fixture runtime folders with the fixture libjvm.so, or the real JDKs in
/usr/lib/jvm), runs the launcher and the tool on it, and checks that the tool names the runtime
the launcher took and the message it showed, word for word.

Usage: check_linux_test.py CHECK LAUNCHER FIXTURES CLASSES
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = LAUNCHER = FIXTURES = CLASSES = None
JVM_ROOT = Path("/usr/lib/jvm")


def installed_jdks():
    """(home, version, feature) of the real runtimes the launcher lists, by feature."""
    found = []
    for entry in sorted(JVM_ROOT.iterdir()):
        if entry.is_symlink() or not (entry / "lib/server/libjvm.so").exists():
            continue
        for line in (entry / "release").read_text().splitlines() if (entry / "release").exists() \
                else []:
            if line.startswith('JAVA_VERSION="'):
                version = line[len('JAVA_VERSION="'):-1]
                found.append((str(entry), version, int(version.split(".")[0])))
    return sorted(found, key=lambda jdk: jdk[2])


def run(args):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                          timeout=120)


def elf_variant(path, offset, value):
    """The fixture library with one header byte changed: its class or machine."""
    data = bytearray((Path(FIXTURES) / "fakejvm" / "libjvm.so").read_bytes())
    data[offset] = value
    path.write_bytes(bytes(data))


class Install:
    """A launcher copied into a folder of its own, with its settings file beside it."""

    def __init__(self, root, name="app"):
        self.root = Path(root)
        self.exe = self.root / "bin" / name
        self.exe.parent.mkdir(parents=True)
        shutil.copy(LAUNCHER, self.exe)

    def settings(self, text):
        Path(str(self.exe) + ".ini").write_text(text)

    def runtime(self, folder, library="fakejvm", marker=False):
        """A fixture runtime folder: the fixture JVM library (or `library` as a callable that
        writes the file), and the private-runtime marker when asked."""
        home = self.root / folder
        (home / "lib/server").mkdir(parents=True, exist_ok=True)
        target = home / "lib/server/libjvm.so"
        if callable(library):
            library(target)
        elif library:
            shutil.copy(Path(FIXTURES) / library / "libjvm.so", target)
        if marker:
            (home / "lib/libjava.so").write_bytes(b"")
        return home

    def launch(self, args=()):
        return run([str(self.exe), *args])

    def settings_bytes(self, data):
        Path(str(self.exe) + ".ini").write_bytes(data)

    def check(self, args=(), json_output=True):
        done = run([CHECK] + (["--json"] if json_output else []) + [str(self.exe), *args])
        # Strictly UTF-8, as a reader that refuses surrogates and overlong forms takes it.
        report = json.loads(done.stdout.decode("utf-8")) if json_output \
            else done.stdout.decode("utf-8", "replace")
        return done.returncode, report


def settings(lines="", main_class="fixture.app.Probe", class_path=None):
    return ("[Class Path]\nClass Path=%s\n[Java Runtime Environment]\nMain Class=%s\n%s"
            % (class_path or CLASSES, main_class, lines))


class SameVerdict(unittest.TestCase):
    """The tool's verdict and the launcher's outcome, case by case."""

    def assert_same(self, install, args=(), why=""):
        launched = install.launch(args)
        code, report = install.check(args)
        stderr = launched.stderr.decode()
        if launched.returncode == 0:
            self.assertEqual(code, 0, why)
            self.assertTrue(report["ok"], why)
            self.assertIsNone(report["message"], why)
        else:
            self.assertEqual(launched.returncode, 255, why + stderr)
            self.assertEqual(code, 1, why)
            self.assertFalse(report["ok"], why)
            message = report["message"] or ""
            expected = message if message.endswith("\n") else message + "\n"
            self.assertEqual(stderr, expected, why)
        return launched, report

    def test_fixture_runtimes(self):
        # (why, settings lines, runtime folders: {folder: (library, marker)}, arguments)
        cases = [
            ("explicit path", "JRE Path={root}/rt\n", {"rt": ("fakejvm", False)}),
            ("explicit path with a separator", "JRE Path={root}/rt/\n", {"rt": ("fakejvm", False)}),
            ("explicit path without a JVM", "JRE Path={root}/rt\n", {"rt": (None, False)}),
            ("explicit path that does not exist", "JRE Path={root}/nothing\n", {}),
            ("private runtime: the launcher's folder", "Minimum Version=99\n",
             {"bin": ("fakejvm", True)}),
            ("private runtime: the jre subfolder", "Minimum Version=99\n",
             {"bin/jre": ("fakejvm", True)}),
            ("private runtime marker without a JVM", "", {"bin/jre": (None, True)}),
            ("nothing in range", "Minimum Version=99\nMaximum Version=99.1\n", {}),
            ("no class path", None, {}),
            ("no main class", "[Class Path]\nClass Path=x\n", {}),
            ("another ELF class", "JRE Path={root}/rt\n",
             {"rt": (lambda path: elf_variant(path, 4, 1), False)}),
            ("another machine", "JRE Path={root}/rt\n",
             {"rt": (lambda path: elf_variant(path, 18, 183), False)}),
            ("a file too short to be a library", "JRE Path={root}/rt\n",
             {"rt": (lambda path: path.write_bytes(b"\x7fELF\x01"), False)}),
            ("a text file as the library", "JRE Path={root}/rt\n",
             {"rt": (lambda path: path.write_text("not a library\n" * 10), False)}),
            ("a folder as the library", "JRE Path={root}/rt\n",
             {"rt": (lambda path: path.mkdir(), False)}),
        ]
        reaching = {"explicit path", "explicit path with a separator",
                    "private runtime: the launcher's folder", "private runtime: the jre subfolder"}
        for why, lines, runtimes in cases:
            with self.subTest(why), tempfile.TemporaryDirectory() as root:
                install = Install(root)
                for folder, (library, marker) in runtimes.items():
                    install.runtime(folder, library, marker)
                if lines is None:
                    install.settings("[Java Runtime Environment]\nMain Class=x\n")
                elif lines.startswith("[Class Path]"):
                    install.settings(lines)
                else:
                    install.settings(settings(lines.format(root=root), main_class="demo.Main"))
                launched, report = self.assert_same(install, why=why)
                self.assertEqual(launched.returncode == 0, why in reaching, why)
                if report["jvmLibrary"] and launched.returncode == 0:
                    self.assertTrue(report["machine"]["match"], why)
                    self.assertTrue(Path(report["jvmLibrary"]).exists(), why)

    def test_real_runtimes_by_bounds_and_preference(self):
        jdks = installed_jdks()
        oldest, newest = jdks[0], jdks[-1]
        cases = [
            ("no bounds: the highest installed", "", newest),
            ("any/any", "Minimum Version=any\nMaximum Version=any\n", newest),
            ("maximum bounds the family", "Maximum Version=%d\n" % oldest[2], oldest),
            ("equal bounds", "Minimum Version=%d\nMaximum Version=%d\n" % (oldest[2], oldest[2]),
             oldest),
            ("first matching preference", "Preferred versions=1.4;%d\n" % oldest[2], oldest),
            ("no matching preference: highest", "Preferred versions=1.4\n", newest),
        ]
        for why, lines, expected in cases:
            with self.subTest(why), tempfile.TemporaryDirectory() as root:
                install = Install(root)
                install.settings(settings(lines))
                launched, report = self.assert_same(install, why=why)
                home = [l[len("java.home="):] for l in launched.stdout.decode().splitlines()
                        if l.startswith("java.home=")]
                self.assertEqual(home, [expected[0]], why)
                self.assertEqual(report["jreHome"], expected[0] + "/", why)
                chosen = [r for r in report["runtimes"] if r["chosen"]]
                self.assertEqual([r["home"] for r in chosen], [expected[0] + "/"], why)
                # Every real runtime is listed with its verdicts, in range or not.
                listed = {r["home"]: r for r in report["runtimes"]}
                for jdk_home, version, _ in jdks:
                    self.assertIn(jdk_home + "/", listed, why)
                    self.assertEqual(listed[jdk_home + "/"]["source"], str(JVM_ROOT))
                    self.assertEqual(listed[jdk_home + "/"]["jvmLibrary"],
                                     jdk_home + "/lib/server/libjvm.so")
                self.assertEqual(report["machine"]["match"], True)

    def test_bounds_and_names_as_understood(self):
        with tempfile.TemporaryDirectory() as root:
            install = Install(root, name="My App")
            install.settings(settings('Virtual Machine Parameters=-Xmx64m "-Dname=a b"\n'
                                      "Minimum Version=1.8\nMaximum Version=17\n"
                                      "Preferred versions=21;17\n", main_class="com.example.Main"))
            code, report = install.check(["-nosplash", "x"])
            self.assertEqual(report["settingsFile"], str(install.exe) + ".ini")
            self.assertTrue(report["settingsFound"])
            s = report["settings"]
            self.assertEqual(s["vmOptions"], ["-Djava.class.path=" + CLASSES, "-Xmx64m",
                                              "-Dname=a b",
                                              "-Dsun.java.command=com.example.Main -nosplash x"])
            self.assertEqual(s["mainClass"]["value"], "com/example/Main")
            self.assertEqual(s["minimumVersion"]["value"], "1.8.0.0")
            self.assertEqual(s["maximumVersion"]["value"], "17.65535.65535.65535")
            self.assertEqual(s["preferredVersions"]["value"], ["21", "17"])
            self.assertEqual(s["requiredVersion"], "between 1.8 and 17")
            self.assertTrue(s["splashSuppressed"])
            self.assertEqual(report["arguments"], ["-nosplash", "x"])
            # The launcher's own ELF is what the JVM library is compared with.
            self.assertEqual(report["machine"]["launcher"], "ELF 64-bit x86-64")

    def test_startup_cache_as_understood(self):
        # The key, the archive's name, whether it is there, what a launch would pass; the folder
        # is left untouched. (why, class path, whether an archive is named)
        jdk = installed_jdks()[0]
        cases = [
            ("a jar: an archive is named", "{root}/app.jar", True),
            ("a folder on the class path: nothing", CLASSES, False),
        ]
        for why, class_path, named in cases:
            with self.subTest(why), tempfile.TemporaryDirectory() as root:
                install = Install(root)
                cache = Path(root) / "cache"
                install.settings(settings("JRE Path=%s\nStart-up Cache=%s\n" % (jdk[0], cache),
                                          class_path=class_path.format(root=root)))
                code, report = install.check([])
                value = report["settings"]["startUpCache"]
                self.assertEqual(value["raw"], str(cache), why)
                lines = value["value"]
                self.assertEqual(lines[0], "folder %s/" % cache, why)
                archives = [l for l in lines if l.startswith("archive %s/jlaunch-" % cache)]
                passed = [l[len("passes "):] for l in lines if l.startswith("passes ")]
                if named:
                    self.assertEqual(len(archives), 1, lines)
                    self.assertIn("archive absent", lines, why)
                    name = archives[0][len("archive "):]
                    self.assertEqual(passed[-1], "-XX:ArchiveClassesAtExit=%s.tmp" % name, why)
                else:
                    self.assertEqual(archives, [], why)
                    self.assertTrue(any(l.startswith("passes nothing: the class path names a "
                                                     "folder") for l in lines), lines)
                self.assertFalse(cache.exists(), why + ": the check made the folder")
                code, text = install.check([], json_output=False)
                self.assertIn("[Java Runtime Environment] Start-up Cache = \"%s\"" % cache, text)

    def test_splash_settings_as_understood(self):
        # (why, arguments, Display lines, Splash Screen's value, Splash Screen Wait's value,
        # whether the splash's keys were read)
        cases = [
            ("$APPDIR expanded, the wait in milliseconds", [],
             "Splash Screen=$APPDIR/s.bmp\nSplash Screen Wait=2.5\n", "{bin}/s.bmp", 2500, True),
            ("a wait that is no number", [], "Splash Screen=s.bmp\nSplash Screen Wait=soon\n",
             "s.bmp", 0, True),
            ("no bitmap: the wait is not read", [], "Splash Screen Wait=3\n", None, None, True),
            ("suppressed: nothing of the splash is read", ["-nosplash"],
             "Splash Screen=$APPDIR/s.bmp\nSplash Screen Wait=2\n", None, None, False),
        ]
        for why, args, lines, screen, wait, read in cases:
            with self.subTest(why), tempfile.TemporaryDirectory() as root:
                install = Install(root)
                install.settings(settings() + "[Display]\n" + lines)
                code, report = install.check(args)
                s = report["settings"]
                self.assertEqual(s["splashScreen"]["value"],
                                 screen and screen.format(bin=install.exe.parent), why)
                self.assertEqual(s["splashScreenWait"]["value"], wait, why)
                self.assertEqual(s["splashScreen"]["read"], read, why)
                self.assertEqual(s["splashScreenWait"]["read"], read and screen is not None, why)
                code, text = install.check(args, json_output=False)
                if wait:
                    self.assertIn("  [Display] Splash Screen Wait = \"2.5\"\n      -> 2500 ms\n",
                                  text, why)

    def test_user_tuning_as_the_vm_gets_it(self):
        # The tool's VM options are the ones the running application lists (the Invocation
        # API's hooks aside), the user's file with its state and options, each key as understood.
        home, _, feature = installed_jdks()[0]
        lines = ("JRE Path=%s\nMaximum Heap Percent=%s\n"
                 "Virtual Machine Parameters=-Dwho=vendor -Dd=${env:JLAUNCH_T_UNSET:-dflt}\n"
                 "Virtual Machine Parameters 9+=-Dv9=1\nVirtual Machine Parameters 99+=-Dv99=1\n"
                 "Main Arguments=--data \"$APPDIR/my data\"\n"
                 "User Options File=$APPDIR/u.options\n")
        cases = [
            ("read", "10", "-Xmx40m\n# comment\n  -Dwho=user  \n", ["-Xmx40m", "-Dwho=user"]),
            ("missing", "10", None, []),
            ("unreadable, ignored", "95", "folder", []),
        ]
        for state, percent, content, options in cases:
            with self.subTest(state), tempfile.TemporaryDirectory() as root:
                install = Install(root)
                install.settings(settings(lines % (home, percent)))
                user_file = install.exe.parent / "u.options"
                if content == "folder":
                    user_file.mkdir()
                elif content is not None:
                    user_file.write_text(content)
                code, report = install.check(["x"])
                self.assertEqual(code, 0, state)
                s = report["settings"]
                self.assertEqual(s["userOptions"], {"file": str(user_file), "state": state,
                                                    "options": options}, state)
                self.assertEqual(s["mainArguments"]["value"],
                                 ["--data", str(install.exe.parent / "my data")], state)
                self.assertEqual(s["virtualMachineParameters9"]["value"], ["-Dv9=1"], state)
                self.assertNotIn("virtualMachineParameters99", s, "not for this runtime")
                if percent == "95":
                    self.assertEqual(s["maximumHeapPercent"]["value"],
                                     "ignored: not a whole number from 1 to 90", state)
                expected_tail = ["-Dwho=vendor", "-Dd=dflt",
                                 "-Dsun.java.command=fixture.app.Probe --data %s x"
                                 % (install.exe.parent / "my data"), "-Dv9=1",
                                 "-Djlaunch.userOptionsFile=" + str(user_file)] + options
                self.assertEqual(s["vmOptions"][-len(expected_tail):], expected_tail, state)
                self.assertEqual(s["vmOptions"][0], "-Djava.class.path=" + CLASSES, state)
                self.assertEqual(s["vmOptions"][1].startswith("-Xmx"), percent == "10", state)
                launched = install.launch(["x"])
                self.assertEqual(launched.returncode, 0, launched.stderr)
                listed = [line[len("option="):] for line in launched.stdout.decode().splitlines()
                          if line.startswith("option=")
                          and line not in ("option=vfprintf", "option=exit", "option=abort")]
                # The VM lists neither the class path nor sun.java.command.
                self.assertEqual(listed, [option for option in s["vmOptions"][1:]
                                          if not option.startswith("-Dsun.java.command=")], state)
                code, text = install.check(["x"], json_output=False)
                self.assertIn("  user options file: %s (%s)\n" % (user_file, state), text)

    def test_a_token_that_cannot_be_had_is_the_launchers_message(self):
        with tempfile.TemporaryDirectory() as root:
            install = Install(root)
            install.settings(settings("JRE Path=%s\nUser Options File=${env:JLAUNCH_T_UNSET}/u\n"
                                      % installed_jdks()[0][0]))
            launched = install.launch()
            code, report = install.check()
            self.assertEqual(code, 1)
            self.assertEqual(launched.returncode, 255)
            self.assertEqual(report["message"], launched.stderr.decode())
            self.assertIn("${env:JLAUNCH_T_UNSET}", report["message"])

    def test_application_settings_as_understood(self):
        # (why, [Application] lines, {JSON name: value as understood})
        cases = [
            ("every key", "Single Instance=Acme.App\nInstance Handler=a.B.open\n"
             "AppUserModelID=Acme.App.1\nRestart Exit Code=42\nWorking Directory=$APPDIR/w\n",
             {"singleInstance": "Acme.App", "instanceHandler": "a.B.open",
              "appusermodelid": "Acme.App.1", "restartExitCode": 42,
              "workingDirectory": "{bin}/w"}),
            ("absent keys set nothing", "",
             {"singleInstance": None, "instanceHandler": None, "appusermodelid": None,
              "restartExitCode": None, "workingDirectory": None}),
            ("a restart code out of range is none", "Restart Exit Code=256\n",
             {"restartExitCode": None}),
        ]
        for why, lines, expected in cases:
            with self.subTest(why), tempfile.TemporaryDirectory() as root:
                install = Install(root)
                install.settings(settings() + "[Application]\n" + lines)
                code, report = install.check()
                s = report["settings"]
                for name, value in expected.items():
                    if isinstance(value, str):
                        value = value.format(bin=install.exe.parent)
                    self.assertEqual(s[name]["value"], value, why + ": " + name)
                    self.assertTrue(s[name]["read"], why + ": " + name)
                    self.assertEqual(s[name]["section"], "Application", why)

    def test_report_is_utf8_whatever_the_settings_bytes(self):
        # A settings value's bytes pass when they form UTF-8 by RFC 3629; any other byte reaches
        # the reader as the Latin-1 character of its value.
        cases = [
            ("UTF-8 of every length", "é€😀\U0010ffff".encode(), "é€😀\U0010ffff"),
            ("cp1252 \"à€€\": an overlong 3-byte form", "à€€".encode("cp1252"), "à\x80\x80"),
            ("an overlong 4-byte form", b"\xf0\x80\x80\x80", "\xf0\x80\x80\x80"),
            ("a surrogate", b"\xed\xa0\x80", "\xed\xa0\x80"),
            ("past U+10FFFF", b"\xf4\x90\x80\x80", "\xf4\x90\x80\x80"),
            ("a cut sequence, then UTF-8", b"\xe2\x82-\xc3\xa9", "\xe2\x82-é"),
        ]
        for why, value, expected in cases:
            with self.subTest(why), tempfile.TemporaryDirectory() as root:
                install = Install(root)
                install.settings_bytes(settings(main_class="demo.Main").encode()
                                       + b"Virtual Machine Parameters=-Dv=" + value + b"\n")
                code, report = install.check()
                self.assertEqual(report["settings"]["vmParameters"]["raw"], "-Dv=" + expected, why)
                self.assertEqual(report["settings"]["vmParameters"]["value"], ["-Dv=" + expected],
                                 why)

    def test_machine_mismatch_is_said_plainly(self):
        with tempfile.TemporaryDirectory() as root:
            install = Install(root)
            install.runtime("rt", lambda path: elf_variant(path, 4, 1))
            install.settings(settings("JRE Path=%s/rt\n" % root))
            code, report = install.check()
            self.assertEqual(report["machine"],
                             {"launcher": "ELF 64-bit x86-64", "library": "ELF 32-bit x86-64",
                              "match": False})
            code, text = install.check(json_output=False)
            self.assertEqual(code, 1)
            self.assertIn("this 64-bit launcher cannot load a 32-bit JVM library", text)

    def test_no_settings_file(self):
        with tempfile.TemporaryDirectory() as root:
            install = Install(root)
            launched, report = self.assert_same(install)
            self.assertFalse(report["settingsFound"])
            self.assertEqual(report["settingsFile"], str(install.exe) + ".ini")
            self.assertIsNone(report["settings"]["classPath"]["raw"])

    def test_usage_errors(self):
        with tempfile.TemporaryDirectory() as root:
            cases = [([], 2), (["--json"], 2), (["--bogus", LAUNCHER], 2),
                     ([root + "/nothing"], 2), ([root], 2), (["--help"], 0)]
            for args, expected in cases:
                with self.subTest(args=args):
                    done = run([CHECK] + args)
                    self.assertEqual(done.returncode, expected)
                    stream = done.stdout if expected == 0 else done.stderr
                    self.assertIn(b"usage: jlaunch-check", stream)
                    if expected:
                        self.assertEqual(done.stdout, b"")

    def test_writes_nothing(self):
        # The tool reads the install; it leaves every file as it was and adds none.
        with tempfile.TemporaryDirectory() as root:
            install = Install(root)
            install.runtime("rt")
            install.settings(settings("JRE Path=%s/rt\n" % root, main_class="demo.Main"))
            before = sorted((p, p.stat().st_mtime_ns) for p in Path(root).rglob("*"))
            code, report = install.check()
            self.assertEqual(code, 0)
            self.assertEqual(sorted((p, p.stat().st_mtime_ns) for p in Path(root).rglob("*")),
                             before)
            # The fixture library records its use: it was never loaded.
            self.assertFalse((Path(root) / "rt/lib/server/jvm-record.txt").exists())


if __name__ == "__main__":
    CHECK, LAUNCHER, FIXTURES, CLASSES = sys.argv[1:5]
    unittest.main(argv=sys.argv[:1] + sys.argv[5:], verbosity=2)
