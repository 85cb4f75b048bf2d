#!/usr/bin/env python3
"""Bad input for the Windows builds under Wine, on the Wine test bed of tests/windows: settings
files the profile reader may choke on, huge values and lists, absurd version texts, a truncated
JVM library and the longest command line. Each case: the specified message or a sound
behaviour, exit code 0 or -1, no crash, and nothing written in the case's folders. (The registry
cases, a library of the other bitness and a folder named like the JVM library are in the test
bed itself.)

Runs in a Wine prefix and work folder of its own, so that it never disturbs a run of the test
bed itself. Arguments as for tests/windows/wine_tests.py (--arch, --filter, --keep).
"""
import os
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "windows"))
import wine_tests as bed  # noqa: E402

bed.PREFIX = bed.BUILD / "wineprefix-hardening"
bed.WORK = bed.BUILD / "wine-bad-input"
bed.CASES.clear()

SETTINGS_MESSAGES = (bed.msg.NO_CLASS_PATH, bed.msg.NO_MAIN_CLASS)
MIB = 1024 * 1024


def files_of(folder):
    """Every entry under `folder` but the fixture's records, with its size and time."""
    state = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            if name == "jvm-record.txt":
                continue
            info = os.lstat(path)
            state[path] = None if os.path.isdir(path) else (info.st_size, info.st_mtime_ns)
    return state


def launch_unchanged(c, exe, command_line=b"app.exe"):
    """Launches and checks that nothing in the case's folder changed."""
    before = files_of(c.folder)
    done = bed.launch(c.arch, exe, command_line)
    after = files_of(c.folder)
    changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
    c.equal(changed, [], "files written or removed")
    return done


def expect_launch_or_settings_message(c, done, record, class_path):
    """A sound outcome for settings the profile reader may read one way or another: a clean
    launch with the class path given, or one of the settings messages and -1."""
    if done.boxes:
        c.check(done.boxes[0].get("text") in SETTINGS_MESSAGES,
                "unexpected message %r" % done.boxes[0].get("text"))
        c.expect_exit(done, -1)
    else:
        c.expect_clean_run(done, record)
        if record:
            c.equal(bed.options_of(record)[:1], ["-Djava.class.path=" + class_path],
                    "class path option")


STANDARD = (b"[Class Path]\r\nClass Path=cp\r\n[Java Runtime Environment]\r\n"
            b"Main Class=com.example.App\r\n")


def many_keys(count):
    return b"".join(b"Key %d=value %d\r\n" % (i, i) for i in range(count))


# (name, settings file, class path a launch must show, whether only a launch is sound)
INI_FILES = [
    ("NUL bytes", b"[Class Path]\r\nClass Path=cp\0tail\r\n[Java Runtime Environment]\r\n"
     b"Main\0 Class=wrong.Main\r\nMain Class=com.example.App\0.Other\r\n", "cp", False),
    ("bytes that are no valid UTF-8", STANDARD.replace(b"=cp", b"=cp\xff\xc3("), "cp\xff\xc3(",
     False),
    ("UTF-8 byte-order mark", b"\xef\xbb\xbf" + STANDARD, "cp", False),
    ("CR-only line ends", STANDARD.replace(b"\r\n", b"\r"), "cp", False),
    ("mixed line ends", STANDARD.replace(b"\r\n", b"\n", 2), "cp", False),
    ("1 MiB value", STANDARD.replace(b"=cp", b"=" + b"c" * MIB), "c" * MIB, True),
    ("10,000 keys", b"[Class Path]\r\n" + many_keys(10000) + b"Class Path=cp\r\n"
     b"[Java Runtime Environment]\r\n" + many_keys(10000) + b"Main Class=com.example.App\r\n",
     "cp", True),
    ("duplicate sections", b"[Java Runtime Environment]\r\nMain Class=com.example.App\r\n" +
     STANDARD.replace(b"com.example.App", b"second.App"), "cp", False),
    ("keys without '='", b"[Class Path]\r\nClass Path\r\nClass Path=cp\r\n"
     b"[Java Runtime Environment]\r\nMain Class\r\nMain Class=com.example.App\r\n=\r\n", "cp",
     False),
    ("64 KiB of binary garbage", bytes((i * 7919 + 13) % 256 for i in range(65536)), "", False),
]


@bed.table("bad settings", INI_FILES)
def _(c, text, class_path, must_launch):
    home = c.private_app(sections={})
    (home / "app.ini").write_bytes(text)
    done = launch_unchanged(c, home / "app.exe")
    record = bed.record_of(home)
    if must_launch:
        c.expect_clean_run(done, record)
        if record:
            c.equal(bed.options_of(record)[:1], ["-Djava.class.path=" + class_path],
                    "class path option")
    else:
        expect_launch_or_settings_message(c, done, record, class_path)


@bed.case("bad settings: 30-digit version components saturate")
def _(c):
    bed.set_registry(c.arch, [])
    exe = c.app(bed.settings(minimum="999999999999999999999999999999.1",
                             maximum="100000000000000000000000000000"))
    done = launch_unchanged(c, exe)
    c.expect_exit(done, -1)
    if c.equal(len(done.boxes), 1, "message boxes"):
        c.check(re.match(re.escape(bed.msg.DOWNLOAD.split("(%s)")[0]) +
                         r"\(between 2147483647\.1[.0]* and 2147483647[.65535]*\)",
                         done.boxes[0]["text"]), "unexpected text %r" % done.boxes[0]["text"])


@bed.case("bad settings: 10,000 preferred versions")
def _(c):
    homes = {}
    for name in ("1.5.0_22", "1.6.0_10", "1.7"):
        homes[name] = bed.make_jre(c.arch, c.folder / "jres" / name, marker=False)
    bed.set_registry(c.arch, [(bed.JRE + name, bed.sz(home)) for name, home in homes.items()])
    preferred = ";".join(["9.9.9.9"] * 5000 + [""] * 4999 + ["1.6"])
    done = launch_unchanged(c, c.app(bed.settings(preferred=preferred)))
    c.expect_clean_run(done, bed.record_of(homes["1.6.0_10"]))
    c.equal([n for n, h in homes.items() if bed.record_of(h)], ["1.6.0_10"], "JREs loaded")


@bed.table("bad library", [("truncated to 3000 bytes", 3000), ("truncated to half", None)])
def _(c, length):
    exe = c.private_app() / "app.exe"
    library = exe.parent / "bin" / "client" / "jvm.dll"
    data = library.read_bytes()
    library.write_bytes(data[: length or len(data) // 2])
    done = launch_unchanged(c, exe)
    c.expect_exit(done, -1)
    if c.equal(len(done.boxes), 1, "message boxes"):
        c.check(done.boxes[0]["text"].startswith(bed.msg.LOAD_START % bed.winpath(library)),
                "unexpected text %r" % done.boxes[0]["text"])


# CreateProcessA takes up to 32,767 characters with the terminating zero: the longest command line
# that Windows can give a program, and the most arguments such a line can hold.
@bed.case("bad command line: 32,766 characters")
def _(c):
    home = c.private_app()
    arguments = [b"a" * 8000, b"two words " * 500, b""] + [b"x%d" % i for i in range(3300)]
    line = b"app.exe " + b" ".join(b'"%s"' % a if b" " in a or not a else a for a in arguments)
    assert len(line) < 32766
    arguments.append(b"z" * (32766 - len(line) - 1))
    line += b" " + arguments[-1]
    assert len(line) == 32766
    done = launch_unchanged(c, home / "app.exe", line)
    record = bed.record_of(home)
    c.expect_clean_run(done, record)
    if record:
        c.equal(bed.args_of(record), arguments, "main arguments")


@bed.case("security: libraries planted in the current folder are not loaded")
def _(c):
    planted = c.folder / "current"
    for folder in ("", "jre", "bin"):
        bed.make_jre(c.arch, planted / folder, jvm_dirs=("client", "server"))
    for name in ("jvm.dll", "bin/jvm.dll"):
        (planted / name).write_bytes((planted / "bin" / "client" / "jvm.dll").read_bytes())
    bed.set_registry(c.arch, [])
    exe = c.app(bed.settings())
    before = files_of(c.folder)
    done = bed.launch(c.arch, exe, cwd=bed.winpath(planted))
    c.expect_failure(done, bed.msg.DOWNLOAD % "latest version")
    after = files_of(c.folder)
    c.equal(sorted(set(after) - set(before)), [], "files written (a planted library loaded)")
    c.equal([p for p in planted.rglob("jvm-record.txt")], [], "records of planted libraries")


if __name__ == "__main__":
    sys.exit(bed.main())
