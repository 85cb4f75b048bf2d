#!/usr/bin/env python3
"""Bad input and security cases, end to end, for the Linux launcher.

Each case lays out an install folder (a copy of the launcher, its settings file, fixture JREs), runs
the launcher and checks: the exit code (255 is how the shell sees -1), the reported message, what
the fixture JVM library recorded, no crash, and that nothing was written anywhere.

The launcher runs in a mount namespace of its own in which /usr/lib/jvm (and the other folders
searched for installed runtimes) is replaced by a folder of the case's own, so the installed
runtimes a case sees are fixtures and a real JVM is never loaded.

Modes (--mode):
  plain     strace follows the process: no file is opened for writing, created or removed outside
            the fixture JVM's record, and no library is opened by a relative path
  asan      the launcher is built with ASan and UBSan; their reports count as failures
  valgrind  memcheck: 0 errors, 0 bytes definitely or indirectly lost
"""
import argparse
import glob
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
FAKEJVM_SOURCE = os.path.join(REPO, "tests", "fixtures", "fakejvm", "fakejvm.c")
RUNTIME_ROOTS = ["/usr/lib/jvm", "/usr/lib64/jvm", "/usr/java"]
JVM_LIBRARY = "lib/server/libjvm.so"
RECORD = "jvm-record.txt"
SANITIZER_FAILURE = 99

sys.path.insert(0, os.path.join(REPO, "tests", "support"))
import messages as msg  # noqa: E402  (the expected texts, written once for every Python test)

DOWNLOAD_JRE = msg.on_stderr(msg.DOWNLOAD)
EXPLICIT_JRE_MISSING = msg.on_stderr(msg.EXPLICIT_JRE)
NO_CLASS_PATH = msg.on_stderr(msg.NO_CLASS_PATH)
NO_MAIN_CLASS = msg.on_stderr(msg.NO_MAIN_CLASS)
NO_CREATE = re.compile("^" + re.escape(msg.NO_EXPORT.split("%d")[0]) + r"-?\d+\)\.$", re.M)


def load_failure(path):
    """The load failure message for `path`: a non-zero error number, then the loader's reason."""
    return re.compile("^" + re.escape(msg.LOAD_PREFIX + path) +
                      r" \(errno = -?[1-9]\d*\)\.\n.+\n", re.M)


# ---- Fixtures ----------------------------------------------------------------------------------

def build_fixtures(work):
    """Compiles the fixture JVM library, its two variants without an entry point, and the
    preloaded library that removes a JRE while it is being loaded."""
    jni_h = sorted(glob.glob("/usr/lib/jvm/*/include/jni.h"))
    if not jni_h:
        sys.exit("bad_input: no JDK headers under /usr/lib/jvm")
    include = os.path.dirname(jni_h[0])
    cc = os.environ.get("CC", "cc")
    libraries = {}
    for name, define in [("fakejvm", None), ("nocreate", "FAKEJVM_NO_CREATE"),
                         ("nodefault", "FAKEJVM_NO_DEFAULT_ARGS")]:
        output = os.path.join(work, name, "libjvm.so")
        os.makedirs(os.path.dirname(output))
        command = [cc, "-shared", "-fPIC", "-std=c11", "-g", "-O1", "-I" + include,
                   "-I" + os.path.join(include, "linux"), "-o", output, FAKEJVM_SOURCE, "-ldl"]
        if define:
            command.insert(1, "-D" + define)
        subprocess.run(command, check=True)
        libraries[name] = output
    libraries["remover"] = os.path.join(work, "remove_jre_on_load.so")
    subprocess.run([cc, "-shared", "-fPIC", "-o", libraries["remover"],
                    os.path.join(HERE, "remove_jre_on_load.c"), "-ldl"], check=True)
    return libraries


class Setup:
    """One case's folders: the install folder, the working folder, HOME and TMPDIR, and the
    folder that stands in for the installed runtimes. Everything lives under `root`."""

    def __init__(self, root, launcher, libraries, exe_folder="app", exe_name="app"):
        self.root = root
        self.libraries = libraries
        self.app = os.path.join(root, exe_folder)
        self.cwd = os.path.join(root, "cwd")
        self.runtimes = os.path.join(root, "runtimes")
        for folder in (self.app, self.cwd, self.runtimes, os.path.join(root, "home"),
                       os.path.join(root, "tmp")):
            os.makedirs(folder, exist_ok=True)
        self.exe = os.path.join(self.app, exe_name)
        shutil.copy(launcher, self.exe)
        self.args = []
        self.env = {}
        self.expect_exit = 0  # None: either 0 or 255
        self.expect_message = None  # text or compiled pattern that stderr must hold
        self.expect_record = {}  # JRE home -> lines its fixture library must have recorded
        self.expect_no_record = []  # JRE homes whose library must not have been loaded
        self.removed = []  # folders the case itself removes while it runs
        self.relative_library = None  # the one relative library path a case may open
        self.dialog = None  # (its record, the program expected to show the message)

    def relocate(self, exe_folder, exe_name="app"):
        """Moves the launcher to another install folder under the root."""
        self.app = os.path.join(self.root, exe_folder)
        os.makedirs(self.app, exist_ok=True)
        exe = os.path.join(self.app, exe_name)
        shutil.move(self.exe, exe)
        self.exe = exe

    def settings(self, text):
        if isinstance(text, str):
            text = text.encode()
        with open(self.exe + ".ini", "wb") as f:
            f.write(text)

    def jre(self, home, library="fakejvm", marker=False, release=None):
        """A JRE folder holding a fixture JVM library (or, with `library` as bytes, a file of
        that content); `marker` makes it a private JRE, `release` adds a release file."""
        path = os.path.join(home, JVM_LIBRARY)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if isinstance(library, bytes):
            with open(path, "wb") as f:
                f.write(library)
        elif library is not None:
            shutil.copy(self.libraries[library], path)
        if marker:
            open(os.path.join(home, "lib", "libjava.so"), "wb").close()
        if release is not None:
            with open(os.path.join(home, "release"), "wb") as f:
                f.write(release.encode() if isinstance(release, str) else release)
        return home

    def runtime(self, name, version, **kwargs):
        """An installed runtime, as the system's JVM folder would list it."""
        return self.jre(os.path.join(self.runtimes, name),
                        release='JAVA_VERSION="%s"\n' % version, **kwargs)

    def launch_settings(self, jre_path, main_class="fixture.Main", extra="", class_path="cp"):
        self.settings("[Class Path]\nClass Path=%s\n[Java Runtime Environment]\nMain Class=%s\n"
                      "JRE Path=%s\n%s" % (class_path, main_class, jre_path, extra))


def read_record(home):
    path = os.path.join(home, "lib", "server", RECORD)
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read().split(b"\n")


# ---- Cases ---------------------------------------------------------------------------------------
# Each case gets a Setup, lays out its files and states what it expects. The INI variants that
# must still launch share one shape and are a table.

STANDARD = (b"[Class Path]\nClass Path=cp\n[Java Runtime Environment]\nMain Class=fixture.Main\n"
            b"JRE Path=@JRE@\n")


def ini_launches(text, class_path=b"cp", main=b"fixture/Main", more=(), encode=None):
    def case(t):
        home = t.jre(os.path.join(t.root, "jre"))
        text_with_jre = text.replace(b"@JRE@", home.encode())
        t.settings(encode(text_with_jre) if encode else text_with_jre)
        t.expect_record[home] = [b"option -Djava.class.path=" + class_path,
                                 b"findclass " + main, b"main 0"] + list(more)
    return case


def many_keys(count):
    return b"".join(b"Key %d=value %d\n" % (i, i) for i in range(count))


MIB = 1024 * 1024
INI_CASES = {
    "ini: NUL bytes end values and names": ini_launches(
        b"[Class Path]\nClass Path=cp\0tail\n[Java Runtime Environment]\n"
        b"Main\0 Class=wrong.Main\nMain Class=fixture.Main\0.Other\nJRE Path=@JRE@\0/x\n"),
    "ini: invalid UTF-8 passes through as bytes": ini_launches(
        b"[Class Path]\nClass Path=cp\xff\xfe\xc3(\n[Java Runtime Environment]\n"
        b"Main Class=fixture.Main\nJRE Path=@JRE@\nVirtual Machine Parameters=-Dv=\xe2\x28\xa1\n",
        class_path=b"cp\xff\xfe\xc3(", more=[b"option -Dv=\xe2\x28\xa1"]),
    # As on Windows, a UTF-8 mark is three characters of the first line (see
    # case_utf8_mark_hides_first_header); on a line of its own it is harmless.
    "ini: UTF-8 byte-order mark on a line of its own": ini_launches(b"\xef\xbb\xbf\n" + STANDARD),
    "ini: UTF-16LE with a byte-order mark": ini_launches(
        STANDARD, encode=lambda b: b"\xff\xfe" + b.decode("latin-1").encode("utf-16-le")),
    "ini: UTF-16BE with a byte-order mark": ini_launches(
        STANDARD.replace(b"\n", b"\r\n"),
        encode=lambda b: b"\xfe\xff" + b.decode("latin-1").encode("utf-16-be")),
    "ini: CR-only line ends": ini_launches(STANDARD.replace(b"\n", b"\r")),
    "ini: mixed line ends": ini_launches(
        b"[Class Path]\r\nClass Path=cp\r[Java Runtime Environment]\nMain Class=fixture.Main\r\n"
        b"\r\rJRE Path=@JRE@"),
    "ini: 1 MiB value": ini_launches(
        STANDARD.replace(b"Class Path=cp", b"Class Path=" + b"c" * MIB), class_path=b"c" * MIB),
    "ini: 1 MiB of VM parameters": ini_launches(
        STANDARD + b"Virtual Machine Parameters=" + b"-Dk=v " * 10000 + b"-Dbig=" + b"b" * MIB +
        b" -Dlast=1\n", more=[b"option -Dbig=" + b"b" * MIB, b"option -Dlast=1"]),
    "ini: 10,000 keys": ini_launches(
        b"[Class Path]\n" + many_keys(10000) + b"Class Path=cp\n[Java Runtime Environment]\n" +
        many_keys(10000) + b"Main Class=fixture.Main\nJRE Path=@JRE@\n"),
    "ini: duplicate sections, only the first is read": ini_launches(
        b"[Java Runtime Environment]\nMain Class=fixture.Main\nJRE Path=@JRE@\n[Class Path]\n"
        b"Class Path=cp\n[Java Runtime Environment]\nMain Class=second.Main\n"
        b"JRE Path=/nonexistent\nVirtual Machine Parameters=-bogus\n"
        b"[Class Path]\nClass Path=second\n"),
    "ini: lines of other keys without '='": ini_launches(
        b"[Class Path]\nClass\nClass Path=cp\n[Java Runtime Environment]\nMain\n"
        b"Main Class=fixture.Main\nJRE\nJRE Path=@JRE@\n=\n==\n"),
}


def case_key_only_without_equals(t):
    t.jre(os.path.join(t.root, "jre"))
    t.settings("[Class Path]\nClass Path=cp\n[Java Runtime Environment]\nMain Class\n")
    t.expect_exit, t.expect_message = 255, NO_MAIN_CLASS


def case_key_without_equals_comes_first(t):
    # As in the Windows reader, the bare key is the first match of its name: an empty value.
    t.jre(os.path.join(t.root, "jre"))
    t.settings("[Class Path]\nClass Path\nClass Path=cp\n[Java Runtime Environment]\n"
               "Main Class=fixture.Main\n")
    t.expect_exit, t.expect_message = 255, NO_CLASS_PATH


def case_utf8_mark_hides_first_header(t):
    # Windows knows no UTF-8 mark: "\xef\xbb\xbf[Class Path]" is a key line, not a header.
    t.jre(os.path.join(t.root, "jre"))
    t.settings(b"\xef\xbb\xbf[Class Path]\nClass Path=cp\n[Java Runtime Environment]\n"
               b"Main Class=fixture.Main\n")
    t.expect_exit, t.expect_message = 255, NO_CLASS_PATH


def case_no_settings(t):
    t.expect_exit, t.expect_message = 255, NO_CLASS_PATH


def case_settings_is_a_folder(t):
    os.mkdir(t.exe + ".ini")
    t.expect_exit, t.expect_message = 255, NO_CLASS_PATH


def case_settings_of_binary_garbage(t):
    t.settings(random.Random(6).randbytes(64 * 1024))
    t.expect_exit, t.expect_message = 255, NO_CLASS_PATH


def case_30_digit_minimum(t):
    home = t.runtime("jdk-17", "17.0.15")
    t.settings("[Class Path]\nClass Path=cp\n[Java Runtime Environment]\nMain Class=fixture.Main\n"
               "Minimum Version=999999999999999999999999999999.1\n")
    t.expect_exit, t.expect_message = 255, DOWNLOAD_JRE % "minimum 2147483647.1"
    t.expect_no_record.append(home)


def case_30_digit_maximum(t):
    home = t.runtime("jdk-17", "17.0.15")
    t.settings("[Class Path]\nClass Path=cp\n[Java Runtime Environment]\nMain Class=fixture.Main\n"
               "Maximum Version=100000000000000000000000000000.000000000000000000000000000001\n")
    t.expect_record[home] = [b"main 0"]


def case_10000_preferred_versions(t):
    old = t.runtime("jdk-8", "1.8.0_412")
    chosen = t.runtime("jdk-17", "17.0.15")
    newest = t.runtime("jdk-25", "25")
    preferred = ";".join(["9.9.9.9"] * 4999 + [""] * 5000 + ["17"])
    t.settings("[Class Path]\nClass Path=cp\n[Java Runtime Environment]\nMain Class=fixture.Main\n"
               "Preferred versions=%s\n" % preferred)
    t.expect_record[chosen] = [b"main 0"]
    t.expect_no_record += [old, newest]


def case_release_of_garbage(t):
    garbage = random.Random(7).randbytes(4096)
    ignored = t.jre(os.path.join(t.runtimes, "garbage"), release=garbage)
    chosen = t.runtime("jdk-17", "17.0.15")
    t.settings("[Class Path]\nClass Path=cp\n[Java Runtime Environment]\nMain Class=fixture.Main\n"
               "Minimum Version=17\n")
    t.expect_record[chosen] = [b"main 0"]
    t.expect_no_record.append(ignored)


def case_only_release_of_garbage(t):
    # No version can be read, so it counts as 0.0.0.0, which an unbounded range accepts.
    chosen = t.jre(os.path.join(t.runtimes, "garbage"),
                   release=b"JAVA_VERSION\0=\xff\xfe\"\n\r\r\"" + b"\x00" * 100)
    t.settings("[Class Path]\nClass Path=cp\n[Java Runtime Environment]\nMain Class=fixture.Main\n")
    t.expect_record[chosen] = [b"main 0"]


def case_no_jre_anywhere(t):
    t.settings("[Class Path]\nClass Path=cp\n[Java Runtime Environment]\nMain Class=fixture.Main\n")
    t.expect_exit, t.expect_message = 255, DOWNLOAD_JRE % "latest version"


def case_explicit_jre_missing(t):
    t.launch_settings(os.path.join(t.root, "no-such-jre"))
    t.expect_exit, t.expect_message = 255, EXPLICIT_JRE_MISSING


def case_private_jre_without_jvm(t):
    t.jre(t.app, library=None, marker=True)
    t.settings("[Class Path]\nClass Path=cp\n[Java Runtime Environment]\nMain Class=fixture.Main\n")
    t.expect_exit = 255
    t.expect_message = msg.on_stderr(msg.NO_JVM % (t.app + "/"))


def bad_library(make):
    def case(t):
        home = os.path.join(t.root, "jre")
        make(t, home)
        t.launch_settings(home)
        t.expect_exit = 255
        t.expect_message = load_failure(os.path.join(home, JVM_LIBRARY))
    return case


def make_folder_library(t, home):
    os.makedirs(os.path.join(home, JVM_LIBRARY))


def make_truncated_library(t, home):
    with open(t.libraries["fakejvm"], "rb") as f:
        t.jre(home, library=f.read()[:3000])


def make_removed_jre(t, home):
    t.jre(home)
    t.env["LD_PRELOAD"] = t.libraries["remover"]
    t.env["JLAUNCH_REMOVE_JRE"] = home
    t.removed.append(home)


LIBRARY_CASES = {
    "library: a folder named like the JVM library": bad_library(make_folder_library),
    "library: truncated": bad_library(make_truncated_library),
    "library: not ELF": bad_library(lambda t, home: t.jre(home, library=b"MZ\x90\0 not ELF\n")),
    "library: empty file": bad_library(lambda t, home: t.jre(home, library=b"")),
    "library: JRE removed between discovery and loading": bad_library(make_removed_jre),
}


def missing_entry_point(variant):
    def case(t):
        home = t.jre(os.path.join(t.root, "jre"), library=variant)
        t.launch_settings(home)
        t.expect_exit, t.expect_message = 255, NO_CREATE
    return case


def fixture_switch(option, message, record):
    def case(t):
        home = t.jre(os.path.join(t.root, "jre"))
        t.launch_settings(home, extra="Virtual Machine Parameters=%s\n" % option)
        t.expect_exit, t.expect_message = 255, message
        t.expect_record[home] = record
    return case


def case_main_throws(t):
    # Here only the teardown after a pending exception matters (leaks, misuse, no crash); which
    # exit code a throwing main gives is for the end-to-end tests to settle.
    fixture_switch("-Dfixture.throw=1", None, [b"main 0", b"detach", b"destroy"])(t)
    t.expect_exit = None


def case_long_paths(t):
    # The install folder, the JRE and the class path are all far longer than 260 characters.
    deep = os.path.join(*(["folder-with-a-rather-long-name-%02d" % i for i in range(12)]))
    t.relocate(deep)
    home = t.jre(os.path.join(t.root, deep, "jre-" + "j" * 200))
    class_path = os.path.join(t.root, deep, "classes-" + "c" * 250)
    assert len(t.exe) > 260 and len(home) > 260
    t.launch_settings(home, class_path=class_path)
    t.args = ["x" * 300]
    t.expect_record[home] = [b"option -Djava.class.path=" + class_path.encode(), b"main 1"]


def case_exe_without_dot(t):
    # Only the file name counts: a dot in a folder name does not cut the settings path.
    t.relocate("v1.2")
    home = t.jre(os.path.join(t.root, "jre"))
    t.launch_settings(home)
    with open(os.path.join(t.root, "v1.ini"), "w") as f:
        f.write("[Class Path]\nClass Path=wrong\n")
    t.expect_record[home] = [b"option -Djava.class.path=cp"]


def case_32k_arguments(t):
    home = t.jre(os.path.join(t.root, "jre"))
    t.launch_settings(home, extra="Virtual Machine Parameters=-Dlong=%s\n" % ("v" * 32768))
    big = "a" * 32768
    quoted = '"x y" $(id) `id` ' * 2000
    t.args = [big, quoted, ""] + ["arg%d" % i for i in range(1000)]
    t.expect_record[home] = [b"main 1003", b"arg 0 " + big.encode().hex().encode(),
                             b"arg 1 " + quoted.encode().hex().encode(), b"arg 2 ",
                             b"option -Dlong=" + b"v" * 32768]


# ---- Security --------------------------------------------------------------------------------------

def plant_libraries(folder, library):
    """Copies of a loadable JVM library under every name a careless search might try."""
    for name in ["libjvm.so", "jvm.so", JVM_LIBRARY, "jre/" + JVM_LIBRARY, "lib/libjvm.so",
                 "bin/server/libjvm.so", "lib/client/libjvm.so"]:
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copy(library, path)
    open(os.path.join(folder, "lib", "libjava.so"), "wb").close()


def case_planted_library_not_loaded(t):
    # With no JRE anywhere, none of the libraries planted in the current folder may be loaded;
    # the folder is on the library search path too, so a load by bare name would find one.
    plant_libraries(t.cwd, t.libraries["fakejvm"])
    t.env["LD_LIBRARY_PATH"] = t.cwd
    t.settings("[Class Path]\nClass Path=cp\n[Java Runtime Environment]\nMain Class=fixture.Main\n")
    t.expect_exit, t.expect_message = 255, DOWNLOAD_JRE % "latest version"


def case_planted_library_beside_other_jre(t):
    plant_libraries(t.cwd, t.libraries["fakejvm"])
    t.env["LD_LIBRARY_PATH"] = t.cwd
    chosen = t.runtime("jdk-17", "17.0.15")
    t.settings("[Class Path]\nClass Path=cp\n[Java Runtime Environment]\nMain Class=fixture.Main\n")
    t.expect_record[chosen] = [b"main 0"]


def case_relative_jre_path(t):
    # The one way to a relative load: the settings ask for it, and it is relative to the current
    # folder, not to a library search path.
    t.jre(os.path.join(t.cwd, "rel"))
    t.launch_settings("rel")
    t.relative_library = "rel/" + JVM_LIBRARY
    t.expect_record[os.path.join(t.cwd, "rel")] = [b"main 0"]


# Shell syntax, markup and format conversions; no "/", since it is also a folder name.
HOSTILE = "q\"'$(touch pwned)`touch pwned2`<b>bold<i>&amp;%s%d\\n"


def dialog_case(programs, expect_program):
    """A dialog program that records its argument vector and standard input stands first on
    PATH; the message shows the hostile text exactly, with nothing run through a shell."""

    def case(t):
        bin_folder = os.path.join(t.root, "bin")
        os.makedirs(bin_folder)
        record = os.path.join(t.root, "dialog-record")
        for program in programs:
            with open(os.path.join(bin_folder, program), "w") as f:
                f.write("#!/bin/sh\n{ printf '%%s\\0' \"$0\" \"$@\"; printf 'STDIN\\0'; /bin/cat; } "
                        "> '%s'\n" % record)
            os.chmod(os.path.join(bin_folder, program), 0o755)
        home = os.path.join(t.root, HOSTILE)
        t.jre(home, library=b"not a library")
        t.launch_settings(home)
        # Only the fakes are on PATH, so a real dialog program cannot answer first.
        t.env.update({"DISPLAY": ":97", "PATH": bin_folder})
        t.expect_exit = 255
        t.expect_message = load_failure(os.path.join(home, JVM_LIBRARY))
        t.dialog = (record, expect_program)
    return case


CASES = dict(INI_CASES)
CASES.update({
    "ini: a key only without '='": case_key_only_without_equals,
    "ini: a key without '=' before the same key with one": case_key_without_equals_comes_first,
    "ini: a UTF-8 byte-order mark hides the first header": case_utf8_mark_hides_first_header,
    "ini: no settings file": case_no_settings,
    "ini: the settings file is a folder": case_settings_is_a_folder,
    "ini: 64 KiB of binary garbage": case_settings_of_binary_garbage,
    "version: 30-digit minimum saturates": case_30_digit_minimum,
    "version: 30-digit maximum saturates": case_30_digit_maximum,
    "version: 10,000 preferred versions": case_10000_preferred_versions,
    "runtimes: a release file of garbage beside a good one": case_release_of_garbage,
    "runtimes: only a release file of garbage": case_only_release_of_garbage,
    "jre: none anywhere": case_no_jre_anywhere,
    "jre: explicit JRE path missing": case_explicit_jre_missing,
    "jre: private JRE without a JVM library": case_private_jre_without_jvm,
})
CASES.update(LIBRARY_CASES)
CASES.update({
    "library: no JNI_CreateJavaVM": missing_entry_point("nocreate"),
    "library: no JNI_GetDefaultJavaVMInitArgs": missing_entry_point("nodefault"),
    "vm: unrecognised option": fixture_switch("-bogus", msg.create_with("Unrecognized option: -bogus"),
                                              [b"refused unrecognised -bogus"]),
    "vm: main class missing": fixture_switch(
        "-Dfixture.missingclass=1", msg.MAIN_CLASS % "fixture/Main",
        [b"findclass fixture/Main missing"]),
    "vm: main throws": case_main_throws,
    "paths: longer than 260 characters": case_long_paths,
    "paths: executable name without '.'": case_exe_without_dot,
    "arguments: 32 KiB and 1,000 of them": case_32k_arguments,
    "security: planted libraries, no JRE": case_planted_library_not_loaded,
    "security: planted libraries, an installed JRE": case_planted_library_beside_other_jre,
    "security: relative JRE Path": case_relative_jre_path,
    "security: zenity gets the text literally": dialog_case(["zenity"], "zenity"),
    "security: kdialog gets the text literally": dialog_case(["kdialog"], "kdialog"),
    "security: xmessage gets the text literally": dialog_case(["xmessage"], "xmessage"),
})


# Faults found and not yet fixed: the case still runs, and its failure is shown but not counted
# until the fault is fixed; then the case passing counts as a failure, to have the entry removed.
KNOWN_FAULTS = {}


# ---- Running -----------------------------------------------------------------------------------

def snapshot(root, skip):
    """Every entry under `root` with its type, size and modification time."""
    state = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            if any(path == s or path.startswith(s + "/") for s in skip):
                continue
            info = os.lstat(path)
            # A folder's own time changes with its entries, which are compared one by one.
            if os.path.isdir(path) and not os.path.islink(path):
                state[path] = (info.st_mode,)
            else:
                state[path] = (info.st_mode, info.st_size, info.st_mtime_ns)
    return state


def tool(name):
    """The full path of a tool, so that cases may give the launcher a PATH of their own."""
    path = shutil.which(name)
    if not path:
        sys.exit("bad_input: %s is missing (scripts/install-deps.sh installs it)" % name)
    return path


def namespace_prefix(runtimes):
    """Runs the rest of the command with the case's runtimes in place of the installed ones."""
    script = ("set -e; root=$1; shift; for folder in %s; do "
              "if [ -d \"$folder\" ]; then %s --bind \"$root\" \"$folder\"; fi; done; "
              "exec \"$@\"" % (" ".join(RUNTIME_ROOTS), tool("mount")))
    return [tool("unshare"), "--mount", "--propagation", "private", "--", "/bin/sh", "-c", script,
            "sh", runtimes]


STRACE_CALLS = ("open,openat,openat2,creat,mkdir,mkdirat,unlink,unlinkat,rmdir,rename,renameat,"
                "renameat2,link,linkat,symlink,symlinkat,truncate,chmod,fchmodat,chown,fchownat,"
                "lchown,utimensat,mknod,mknodat")
WRITE_FLAGS = re.compile(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC")
ALLOWED_WRITES = ("/dev/null", "/dev/tty")


def strace_problems(log, t, allowed):
    problems = []
    with open(log, errors="replace") as f:
        for line in f:
            match = re.match(r"^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+)", line)
            if not match:
                continue
            call, arguments, result = match.group(2), match.group(3), int(match.group(4))
            paths = re.findall(r'"((?:[^"\\]|\\.)*)"', arguments)
            if not paths:
                continue
            path = paths[0]
            if call.startswith("open") or call == "creat":
                writes = call == "creat" or WRITE_FLAGS.search(arguments)
                if writes and path not in ALLOWED_WRITES and not allowed(path):
                    problems.append("opened for writing: " + line.strip())
                if (result >= 0 and re.search(r"\.so(\.|$)", path) and not path.startswith("/")
                        and path != t.relative_library):
                    problems.append("library opened by a relative path: " + line.strip())
            elif not allowed(path):
                problems.append("changed the file system: " + line.strip())
    return problems


def run_case(name, build, args):
    root = tempfile.mkdtemp(prefix="jlaunch-bad-input-")
    logs = tempfile.mkdtemp(prefix="jlaunch-bad-input-logs-")
    try:
        t = Setup(root, args.launcher, args.libraries)
        build(t)
        records = [os.path.join(home, "lib", "server", RECORD) for home in t.expect_record]
        allowed_paths = records + ([t.dialog[0]] if t.dialog else [])

        def allowed(path):
            path = os.path.normpath(os.path.join(t.cwd, path))
            # Inside the namespace the case's runtimes are seen under the system's folders.
            for system_root in RUNTIME_ROOTS:
                if path.startswith(system_root + "/"):
                    path = t.runtimes + path[len(system_root):]
            return path in allowed_paths or any(path == r or path.startswith(r + "/")
                                                for r in t.removed)

        before = snapshot(root, t.removed)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
               "LC_ALL": "C.UTF-8", "HOME": os.path.join(root, "home"),
               "TMPDIR": os.path.join(root, "tmp")}
        env.update(t.env)
        command = [t.exe] + t.args
        if args.mode == "plain":
            command = [tool("strace"), "-f", "-qq", "-s", "4096", "-o", os.path.join(logs, "strace"),
                       "-e", "trace=" + STRACE_CALLS] + command
        elif args.mode == "valgrind":
            command = [tool("valgrind"), "--tool=memcheck", "--leak-check=full",
                       "--show-leak-kinds=definite,indirect",
                       "--errors-for-leak-kinds=definite,indirect",
                       "--error-exitcode=%d" % SANITIZER_FAILURE,
                       "--log-file=" + os.path.join(logs, "valgrind")] + command
        elif args.mode == "asan":
            env["ASAN_OPTIONS"] = "detect_leaks=1:exitcode=%d" % SANITIZER_FAILURE
            env["UBSAN_OPTIONS"] = "halt_on_error=1:print_stacktrace=1:exitcode=%d" % (
                SANITIZER_FAILURE)
        command = namespace_prefix(t.runtimes) + command
        result = subprocess.run(command, cwd=t.cwd, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
        err = result.stderr.decode(errors="replace")
        problems = []
        if t.expect_exit is None:
            if result.returncode not in (0, 255):
                problems.append("exit code %d, expected 0 or 255" % result.returncode)
        elif result.returncode != t.expect_exit:
            problems.append("exit code %d, expected %d" % (result.returncode, t.expect_exit))
        if t.expect_message is not None:
            found = (t.expect_message.search(err) if hasattr(t.expect_message, "search")
                     else t.expect_message in err)
            if not found:
                problems.append("message missing; expected %r" % getattr(
                    t.expect_message, "pattern", t.expect_message))
        for marker in ("AddressSanitizer", "LeakSanitizer", "runtime error:", "Segmentation"):
            if marker in err:
                problems.append("stderr reports " + marker)
        for home, lines in t.expect_record.items():
            recorded = read_record(home)
            if recorded is None:
                problems.append("the JVM library in %s was not loaded" % home)
                continue
            problems += ["%s did not record %r" % (home, line[:80]) for line in lines
                         if line not in recorded]
            problems += ["%s recorded misuse: %r" % (home, line) for line in recorded
                         if line.split(b" ")[0] in (b"bad-ref", b"jni-with-pending",
                                                    b"jni-detached", b"unexpected", b"leak")]
        for home in t.expect_no_record:
            if read_record(home) is not None:
                problems.append("the JVM library in %s was loaded" % home)
        if t.dialog:
            problems += dialog_problems(t, err)
        after = snapshot(root, t.removed)
        for path in sorted(set(before) | set(after)):
            if before.get(path) != after.get(path) and path not in allowed_paths:
                problems.append("changed: " + path)
        for removed in t.removed:
            if os.path.exists(removed):
                problems.append("the case's removal did not happen: " + removed)
        if args.mode == "plain":
            problems += strace_problems(os.path.join(logs, "strace"), t, allowed)
        if args.mode == "valgrind":
            with open(os.path.join(logs, "valgrind")) as f:
                log = f.read()
            if "ERROR SUMMARY: 0 errors" not in log:
                problems.append("valgrind:\n" + log[-3000:])
        if problems:
            problems.append("stderr was:\n" + err[-2000:])
        return problems
    finally:
        if args.keep:
            print("  kept " + root)
        else:
            shutil.rmtree(root, ignore_errors=True)
        shutil.rmtree(logs, ignore_errors=True)


def dialog_problems(t, err):
    record, program = t.dialog
    if not os.path.exists(record):
        return ["the dialog program %s was not run" % program]
    with open(record, "rb") as f:
        items = f.read().split(b"\0")
    message = err.encode()
    argv, stdin = items[:items.index(b"STDIN")], items[items.index(b"STDIN") + 1:]
    expected = {
        "zenity": [b"--error", b"--no-markup", b"--text=" + message],
        "kdialog": [b"--error", message],
        "xmessage": [b"-center", b"-buttons", b"OK", b"-default", b"OK", b"-file", b"-"],
    }[program]
    problems = []
    if os.path.basename(argv[0]) != program.encode() or argv[1:] != expected:
        problems.append("dialog argv %r, expected %r" % (argv, expected))
    if program == "xmessage" and stdin[0] != message:
        problems.append("xmessage input %r" % stdin[0])
    if HOSTILE.encode() not in message:
        problems.append("the message lacks the hostile text")
    return problems


def namespaces_work():
    with tempfile.TemporaryDirectory() as empty:
        return subprocess.run(namespace_prefix(empty) + ["true"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--launcher", required=True, help="the built Linux launcher")
    parser.add_argument("--mode", choices=["plain", "asan", "valgrind"], default="plain")
    parser.add_argument("--only", help="run the cases whose name holds this text")
    parser.add_argument("--keep", action="store_true", help="keep the folders of each case")
    args = parser.parse_args()
    args.launcher = os.path.abspath(args.launcher)
    if not namespaces_work():
        sys.exit("bad_input: cannot make a mount namespace (needs root and unshare)")
    work = tempfile.mkdtemp(prefix="jlaunch-bad-input-fixtures-")
    failures = 0
    try:
        args.libraries = build_fixtures(work)
        args.libraries["launcher"] = args.launcher
        cases = [(n, c) for n, c in CASES.items() if not args.only or args.only in n]
        for name, build in cases:
            problems = run_case(name, build, args)
            known = KNOWN_FAULTS.get(name)
            if known and not problems:
                problems = ["passes now: remove it from KNOWN_FAULTS"]
            elif known:
                print("known %s (%s)" % (name, known))
                problems = []
            else:
                print("%s  %s" % ("FAIL" if problems else "ok  ", name), flush=True)
            for problem in problems:
                print("      " + problem.replace("\n", "\n      "))
            failures += bool(problems)
        print("bad_input (%s): %d of %d cases failed" % (args.mode, failures, len(cases)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
