#!/usr/bin/env python3
"""The start-up cache on the Windows builds under Wine with the fixture JVM: the options a 17, a 25
and an 11 runtime are given, a finished write (read-only, as the runtime leaves it) moved into
place and passed, a cut archive dropped, the vendor's own sharing left alone.

The cases use the Wine test bed of wine_tests.py.

Usage: startup_cache_wine_tests.py [--arch win32|win64] [--filter TEXT] [--keep]
"""
import os
import re
import stat
import sys

import wine_tests as bed

PREFIX = "start-up cache: "
DYNAMIC_MAGIC = bytes.fromhex("a8ab0bf0")
STATIC_MAGIC = bytes.fromhex("a2ab0bf0")


def cached_app(c, version, params=None):
    """An install folder with the fixture runtime (its release file giving `version`) and the
    cache in $APPDIR\\cache; gives the exe, the runtime and the cache folder."""
    folder = c.folder / "App"
    runtime = bed.make_jre(c.arch, folder / "runtime")
    (runtime / "release").write_text('JAVA_VERSION="%s"\n' % version)
    sections = bed.settings(jre_path="$APPDIR\\runtime", params=params)
    sections["Java Runtime Environment"]["Start-up Cache"] = "$APPDIR\\cache"
    exe = c.app(sections, folder=folder)
    return exe, runtime, folder / "cache"


def run(c, exe, runtime):
    """One launch; gives the VM options after the class path and sun.java.command."""
    record_file = runtime / "bin" / "client" / "jvm-record.txt"
    if record_file.exists():
        record_file.unlink()
    done = bed.launch(c.arch, exe, b"app.exe")
    record = bed.record_of(runtime)
    c.expect_clean_run(done, record)
    options = bed.options_of(record or [])
    return [o for o in options if not o.startswith(("-Djava.class.path=", "-Dsun.java.command="))]


def cache_options(c, options, cache, kind, ending):
    """Checks the options name one archive of the launcher's naming in `cache`; gives its base."""
    own = re.escape(bed.winpath(cache)) + r"\\(jlaunch-[0-9a-f]{16})"
    xlog = ["-Xlog:cds*=off"] + (["-Xlog:aot*=off"] if kind == "aot" else [])
    tags = "cds*=warning,aot*=warning" if kind == "aot" else "cds*=warning"
    if not c.equal(options[:len(xlog)], xlog, "the console kept free of class-sharing words"):
        return None
    rest = options[len(xlog):]
    if not c.equal(len(rest), 2 if kind != "auto" else 3, "cache options %r" % options):
        return None
    log = re.fullmatch(r'-Xlog:%s:file="%s(\.log|\.tmp\.log)"::filecount=0'
                       % (re.escape(tags), own), rest[0])
    c.check(log, "the warnings' file: %r" % rest[0])
    archive = re.fullmatch(r"-XX:[A-Za-z]+=" + own + re.escape(ending), rest[-1])
    c.check(archive, "expected %r, got %r" % (ending, rest[-1]))
    return archive.group(1) if archive else None


@bed.table(PREFIX + "options by runtime", [
    ("17: written at exit under a temporary name", "17.0.15", "jsa",
     "-XX:ArchiveClassesAtExit=", ".jsa.tmp"),
    ("21: the runtime keeps its archive itself", "21.0.4", "auto",
     "-XX:SharedArchiveFile=", ".jsa"),
    ("25: the AOT cache written at exit", "25.0.3", "aot", "-XX:AOTCacheOutput=", ".aot.tmp"),
])
def _(c, version, kind, option, ending):
    exe, runtime, cache = cached_app(c, version)
    options = run(c, exe, runtime)
    if kind == "auto":
        c.equal(options[-2:-1], ["-XX:+AutoCreateSharedArchive"], "the automatic archive")
    cache_options(c, options, cache, kind, ending)
    c.check(options and options[-1].startswith(option), "last option %r" % options[-1:])
    c.check(cache.is_dir(), "the cache folder was not made")


@bed.table(PREFIX + "nothing passed", [
    ("an 11 runtime", "11.0.20", None),
    ("an 8 runtime", "1.8.0_402", None),
    ("a runtime without a release file", None, None),
    ("the vendor's -Xshare:off", "17.0.15", "-Xshare:off"),
    ("the vendor's own archive", "25.0.3", "-XX:SharedArchiveFile=$APPDIR\\vendor.jsa"),
])
def _(c, version, params):
    exe, runtime, cache = cached_app(c, version or "17", params)
    if version is None:
        (runtime / "release").unlink()
    options = run(c, exe, runtime)
    c.equal([o for o in options if "share" in o.lower() or "Xlog" in o or "AOT" in o
             or "Archive" in o], [params.replace("$APPDIR", bed.winpath(exe.parent))]
            if params else [], "sharing options")
    c.check(not cache.exists() or not any(cache.iterdir()), "files in the cache folder")


@bed.table(PREFIX + "a finished write is passed, a cut one is not", [
    ("17", "17.0.15", "jsa", DYNAMIC_MAGIC, "-XX:SharedArchiveFile=", "-XX:ArchiveClassesAtExit="),
    ("25", "25.0.3", "aot", STATIC_MAGIC, "-XX:AOTCache=", "-XX:AOTCacheOutput="),
])
def _(c, version, kind, magic, read, write):
    exe, runtime, cache = cached_app(c, version)
    base = cache_options(c, run(c, exe, runtime), cache, kind, "." + kind + ".tmp")
    if not base:
        return
    # What the runtime leaves when its write ends: a complete header, a read-only file.
    temporary = cache / (base + "." + kind + ".tmp")
    temporary.write_bytes(magic + bytes(4092))
    os.chmod(temporary, stat.S_IREAD)
    archive = cache / (base + "." + kind)
    options = run(c, exe, runtime)
    c.equal(options[-1:], [read + bed.winpath(archive)], "the archive passed")
    c.check(not temporary.exists(), "the temporary file is still there")
    c.equal(run(c, exe, runtime)[-1:], [read + bed.winpath(archive)], "passed again")

    # Cut short (a copy broken off, a full disk): dropped, and written anew.
    os.chmod(archive, stat.S_IREAD | stat.S_IWRITE)
    with open(archive, "r+b") as f:
        f.truncate(2048)
    os.chmod(archive, stat.S_IREAD)  # as the runtime leaves it: removed all the same
    options = run(c, exe, runtime)
    c.equal(options[-1:], [write + bed.winpath(temporary)], "written anew")
    c.check(not archive.exists(), "the cut archive is still there")

    # A write cut off (the header never written) is never moved into place.
    temporary.write_bytes(bytes(4096))
    options = run(c, exe, runtime)
    c.equal(options[-1:], [write + bed.winpath(temporary)], "written anew after a cut write")
    c.check(not archive.exists(), "a cut write was moved into place")


def main():
    return bed.main_of("wine-cache-tests", [entry for entry in bed.CASES if entry[0].startswith(PREFIX)])



if __name__ == "__main__":
    sys.exit(main())
