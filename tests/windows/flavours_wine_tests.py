#!/usr/bin/env python3
"""The flavours of the Windows executable under Wine: the console twin (deployed as MyApp.com
beside MyApp.exe), the UTF-8 builds, and the plain build left as it was.

The cases use the Wine test bed of wine_tests.py. The console twin is run the ways a user or a
script runs it: straight from the POSIX shell (Wine gives it the shell's standard streams), from
cmd through a batch file (which finds MyApp.com before MyApp.exe and sees %ERRORLEVEL%), on a
pseudo-terminal (where Wine gives it a real console), and through msgbox.exe, which would describe
any box it showed. The UTF-8 builds get their Unicode
command line from Wine, which converts the POSIX arguments.

Usage: flavours_wine_tests.py [--arch win32|win64] [--filter TEXT] [--keep]
"""
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import wine_tests as bed
import splash_wine_tests as splash

msg = bed.msg  # the catalogue of expected texts (tests/support/messages.py)

FIRST_CASE = len(bed.CASES)

FLAVOURS = ["jlaunch", "jlaunch-console", "jlaunch-utf8", "jlaunch-console-utf8"]
# A ceiling against parts of the C and C++ runtimes creeping in (a wide string once brought 35 KB,
# a printf 18 KB); the size target itself is bench/'s.
MAX_SIZE = 160 * 1024
UTF8_LOCALE = "C.UTF-8"
SETTINGS_NS = "http://schemas.microsoft.com/SMI/2019/WindowsSettings"


def flavour(arch, name):
    return arch.dir / (name + ".exe")


def run(args, cwd=None, lang=UTF8_LOCALE, timeout=120):
    """Runs a Wine command with the POSIX side's streams; gives (exit code, stdout, stderr)."""
    done = bed.SESSION.run(args, check=False, timeout=timeout, lang=lang, cwd=cwd)
    return done.returncode, done.stdout, done.stderr


def process_of(record):
    """The executable's path as the fixture VM read it with GetModuleFileNameA, as bytes."""
    lines = [line for line in record or [] if line.startswith("process ")]
    return bytes.fromhex(lines[0].split(" ", 1)[1]) if lines else None


def raw_options(record):
    return [option.encode("latin-1") for option in bed.options_of(record)]


def twin_app(c, sections, name="MyApp"):
    """MyApp.exe and its console twin MyApp.com with one MyApp.ini (none when `sections` is
    None); gives the folder, where a case puts a JRE when it wants one."""
    folder = c.folder / "app"
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copy(c.arch.exe, folder / (name + ".exe"))
    shutil.copy(flavour(c.arch, "jlaunch-console"), folder / (name + ".com"))
    if sections is not None:
        bed.write_ini(folder / (name + ".ini"), sections)
    return folder


# ---- The executables themselves ------------------------------------------------------------------


def manifest_of(data):
    start, end = data.find(b"<?xml"), data.find(b"</assembly>")
    if start < 0 or end < start:
        return None
    manifest = ElementTree.fromstring(data[start:end + len(b"</assembly>")])
    for element in manifest.iter():  # layout only
        element.text = (element.text or "").strip()
        element.tail = ""
    return manifest


def code_pages(manifest):
    return [e.text for e in manifest.iter("{%s}activeCodePage" % SETTINGS_NS)]


@bed.table("flavour", [(name, name) for name in FLAVOURS])
def _(c, name):
    exe = flavour(c.arch, name)
    if not c.check(exe.exists(), "%s was not built" % exe.name):
        return
    stripped = c.folder / exe.name
    subprocess.run([c.arch.triple + "-strip", "-o", str(stripped), str(exe)], check=True)
    c.check(stripped.stat().st_size <= MAX_SIZE, "%s is %d bytes stripped, more than %d"
            % (exe.name, stripped.stat().st_size, MAX_SIZE))
    dump = subprocess.run([c.arch.triple + "-objdump", "-p", str(exe)], check=True,
                          stdout=subprocess.PIPE).stdout.decode()
    dlls = {m.lower() for m in re.findall(r"DLL Name: (\S+)", dump)}
    c.check(dlls and dlls <= bed.SYSTEM_DLLS, "imports beyond the system DLLs: %s"
            % sorted(dlls - bed.SYSTEM_DLLS))
    subsystem = "(Windows CUI)" if "console" in name else "(Windows GUI)"
    c.check(subsystem in dump, "not a %s subsystem exe" % subsystem)
    c.check(re.search(r"^Magic\s+%s" % c.arch.pe_magic, dump, re.M), "wrong PE magic")
    manifest = manifest_of(exe.read_bytes())
    if not c.check(manifest is not None, "no manifest"):
        return
    c.equal(code_pages(manifest), ["UTF-8"] if "utf8" in name else [], "activeCodePage entries")
    # Apart from that entry, every flavour carries the plain executable's manifest.
    plain = manifest_of(c.arch.exe.read_bytes())
    for element in manifest.iter():
        for child in list(element):
            if child.tag == "{%s}activeCodePage" % SETTINGS_NS:
                element.remove(child)
    c.equal(ElementTree.tostring(manifest), ElementTree.tostring(plain), "rest of the manifest")


# ---- The console twin ----------------------------------------------------------------------------


@bed.case("console twin: MyApp.com reads MyApp.ini; main's output, arguments and 0 on the shell")
def _(c):
    folder = twin_app(c, bed.settings(params="-Dfixture.echo=1"))
    bed.make_jre(c.arch, folder)
    code, out, err = run(["wine", str(folder / "MyApp.com"), "a b", "c", "caf\u00e9"])
    record = bed.record_of(folder)
    c.expect_clean_record(record)
    c.equal(code, 0, "exit code")
    c.equal(out, b"a b\r\nc\r\ncaf\xe9\r\n", "standard output of main")
    c.equal(err, b"main on stderr\r\n", "standard error of main")
    c.equal(process_of(record), bed.winpath(folder / "MyApp.com").encode(), "process")
    c.equal(bed.args_of(record or []), [b"a b", b"c", b"caf\xe9"], "main arguments")


@bed.table("console twin: in cmd, MyApp finds MyApp.com first and %ERRORLEVEL% is", [
    ("0", bed.settings(params="-Dfixture.echo=1"), b"exit=0", b"x\r\ny z\r\n"),
    ("-1", bed.settings(main_class=None), b"exit=-1", b""),
])
def _(c, sections, shown, main_output):
    folder = twin_app(c, sections)
    bed.make_jre(c.arch, folder)
    (folder / "run.bat").write_bytes(b'@echo off\r\nMyApp x "y z"\r\necho exit=%ERRORLEVEL%\r\n')
    code, out, err = run(["wine", "cmd", "/c", "run.bat"], cwd=folder)
    c.equal(out, main_output + shown + b"\r\n", "what the batch file shows")
    if shown == b"exit=0":
        record = bed.record_of(folder)
        c.expect_clean_record(record)
        c.equal(process_of(record), bed.winpath(folder / "MyApp.com").encode(), "process")
        c.equal(err, b"main on stderr\r\n", "standard error")
    else:
        c.equal(err.decode("latin-1"), msg.on_stderr(msg.NO_MAIN_CLASS), "standard error")


@bed.table("console twin: names", [
    ("MyApp-console.exe reads MyApp-console.ini", "MyApp-console.exe", "MyApp-console.ini"),
    ("app.v2.com reads app.v2.ini", "app.v2.com", "app.v2.ini"),
])
def _(c, exe_name, ini_name):
    folder = c.folder / "app"
    folder.mkdir()
    shutil.copy(flavour(c.arch, "jlaunch-console"), folder / exe_name)
    bed.make_jre(c.arch, folder)
    bed.write_ini(folder / ini_name, bed.settings(class_path="right.jar"))
    bed.write_ini(folder / "MyApp.ini", bed.settings(class_path="wrong.jar"))
    code, _, err = run(["wine", str(folder / exe_name)])
    record = bed.record_of(folder)
    c.expect_clean_record(record)
    c.equal((code, err), (0, b""), "exit code and standard error")
    c.equal(bed.options_of(record or [])[:1], ["-Djava.class.path=right.jar"], "class path")


def failing_setup(c, kind):
    """Builds the twin for a failure; gives the folder and the text the GUI exe would show."""
    if kind == "explicit JRE":
        folder = twin_app(c, bed.settings(jre_path=bed.winpath(c.folder / "none")))
        return folder, msg.EXPLICIT_JRE
    if kind == "nothing registered":
        bed.set_registry(c.arch, [])
        return twin_app(c, bed.settings(minimum="1.5")), msg.DOWNLOAD % "minimum 1.5"
    if kind == "no JVM in the private JRE":
        folder = twin_app(c, bed.settings())
        bed.make_jre(c.arch, folder / "jre", jvm_dirs=())
        return folder, msg.NO_JVM % (bed.winpath(folder) + "\\jre\\")
    if kind == "JVM dependency missing":
        folder = twin_app(c, bed.settings())
        bed.make_jre(c.arch, folder, dep=False)
        return folder, msg.LOAD % (bed.winpath(folder) + "\\bin\\client\\jvm.dll", 126)
    raise ValueError(kind)


# Every message the GUI executable shows in a box: the settings ones and the VM ones from the
# main bed's tables, and those that need a set-up of their own.
FAILURES = ([(name, sections, None, "fakejvm", text)
             for name, sections, text in bed.SETTINGS_MESSAGES]
            + [(name, bed.settings(params=params), None, variant, text)
               for name, params, variant, text in bed.VM_MESSAGES]
            + [(kind, None, kind, None, None) for kind in (
                "explicit JRE", "nothing registered", "no JVM in the private JRE",
                "JVM dependency missing")])


@bed.table("console twin: failure on standard error, no box, -1", FAILURES)
def _(c, sections, kind, variant, text):
    if kind:
        folder, text = failing_setup(c, kind)
    else:
        folder = twin_app(c, sections)
        bed.make_jre(c.arch, folder, variant=variant)
    done = bed.launch(c.arch, folder / "MyApp.com", b"MyApp.com")
    c.equal(done.boxes, [], "message boxes")
    c.expect_exit(done, -1)
    # A VM's own description of its exception may come first; the message is the last line.
    c.check(done.stderr.endswith(msg.on_stderr(text)), "standard error %r does not end in %r"
            % (done.stderr[-400:], msg.on_stderr(text)))
    c.equal(done.stderr.count(text.rstrip("\n")), 1, "times the message was written")


@bed.table("console twin: on a real console a message reads right whatever its code page", [
    ("plain", "jlaunch-console", "caf\u00e9 \u00c5"),
    # No emoji: Wine's console shows each half of a surrogate pair as U+FFFD on a terminal.
    ("UTF-8", "jlaunch-console-utf8", "\u6587\u4ef6 \u03b1 e\u0301"),
])
def _(c, name, folder_name):
    # A pseudo-terminal makes Wine give the process a console, whose code page (437) is not the
    # ANSI one: bytes written as they are would show "café" as "cafΘ".
    folder = c.folder / folder_name
    (folder / "jre" / "bin").mkdir(parents=True)
    (folder / "jre" / "bin" / "java.dll").write_bytes(b"")
    shutil.copy(flavour(c.arch, name), folder / "MyApp.com")
    bed.write_ini(folder / "MyApp.ini", bed.settings())
    command = "wine '%s'; code=$?; echo; echo exit=$code" % (folder / "MyApp.com")
    _, out, _ = run(["script", "-qec", command, "/dev/null"])
    # The terminal's control sequences and the console's line wraps are no part of the text.
    shown = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", out).replace(b"\r\r\n", b"")
    text = msg.NO_JVM % (bed.winpath(folder) + "\\jre\\")
    c.check(text.encode("utf-8") in shown, "%r not in what the terminal showed: %r" % (text, out))
    c.check(shown.endswith(b"exit=255\r\n"), "exit code not 255: %r" % out[-40:])


@bed.case("console twin: COM start-up failure on standard error")
def _(c):
    name = "comfail.com"
    bed.SESSION.run(["wine", "reg", "add",
                     r"HKCU\Software\Wine\AppDefaults\%s\DllOverrides" % name, "/v", "ole32",
                     "/d", "native", "/f"])
    folder = c.folder / "app"
    folder.mkdir()
    shutil.copy(flavour(c.arch, "jlaunch-console"), folder / name)
    bed.write_ini(folder / "comfail.ini", bed.settings())
    shutil.copy(c.arch.fixture("fakeole32", "ole32.dll"), folder / "ole32.dll")
    code, out, err = run(["wine", str(folder / name)])
    c.equal((code, out), (255, b""), "exit code and standard output")
    c.equal(err, (msg.COM_FAILED % -2147417850).encode(), "standard error")


@bed.case("console twin: an exception out of main is described on standard error, then -1")
def _(c):
    folder = twin_app(c, bed.settings(params="-Dfixture.throw=1"))
    bed.make_jre(c.arch, folder)
    code, _, err = run(["wine", str(folder / "MyApp.com")])
    c.equal(code, 255, "exit code as the shell sees it")
    c.check(b'Exception in thread "main" java.lang.RuntimeException: thrown by main' in err,
            "no description on standard error: %r" % err)


def install_app(c, name, sections):
    """An install folder with flavour `name` as app.exe, these settings and the fixture runtime."""
    folder = c.folder / "app"
    folder.mkdir(parents=True)
    shutil.copy(flavour(c.arch, name), folder / "app.exe")
    bed.write_ini(folder / "app.ini", sections)
    bed.make_jre(c.arch, folder)
    return folder


# (name, VM parameters, Show Exceptions value or None, the GUI executables' box or None)
EXCEPTIONS = [
    ("with causes: its description, ten frames, the innermost cause", "-Dfixture.throw=cause",
     None, msg.main_exception("java.lang.RuntimeException: thrown by main",
                              "java.io.FileNotFoundException: app.cfg (No such file)")),
    ("a description that throws: the class name alone", "-Dfixture.throw=badtostring", None,
     "java.lang.RuntimeException\n"),
    ("Show Exceptions=false: no box", "-Dfixture.throw=1", "false", None),
    ("Show Exceptions=yes: the box", "-Dfixture.throw=1", "yes",
     msg.main_exception("java.lang.RuntimeException: thrown by main")),
]


@bed.table("exception out of main", [
    ("%s: %s" % (name, case), name, params, show, box)
    for name in FLAVOURS for case, params, show, box in EXCEPTIONS])
def _(c, name, params, show, box):
    sections = bed.settings(params=params)
    if show is not None:
        sections["Display"] = {"Show Exceptions": show}
    folder = install_app(c, name, sections)
    done = bed.launch(c.arch, folder / "app.exe")
    # The console executables keep to standard error, where the VM described it.
    if box and "console" not in name:
        c.expect_failure(done, box)
    else:
        c.equal(done.boxes, [], "message boxes")
        c.expect_exit(done, -1)
    c.check('Exception in thread "main" java.lang.RuntimeException' in done.stderr,
            "no description on standard error: %r" % done.stderr[-300:])
    c.check("at demo.Main.step0" not in done.stderr, "the box's text went to standard error too")
    c.expect_clean_record(bed.record_of(folder))


# (name, VM parameters, what the VM printed as it was passed on, the message)
VM_WORDS = [
    ("an option the VM refuses, in its words", "--no-such-option",
     "Unrecognized option: --no-such-option\n",
     msg.create_with("Unrecognized option: --no-such-option")),
    ("the VM ends the process while created", "-Dfixture.abort=1", msg.HEAP_NOT_RESERVED,
     msg.create_with(msg.HEAP_NOT_RESERVED)),
]


@bed.table("the VM's words", [
    ("%s: %s" % (name, case), name, params, printed, text)
    for name in FLAVOURS for case, params, printed, text in VM_WORDS])
def _(c, name, params, printed, text):
    folder = install_app(c, name, bed.settings(params=params))
    done = bed.launch(c.arch, folder / "app.exe")
    # Through the VM's own C runtime, whose text-mode stream ends its lines with CR LF.
    printed = printed.replace("\n", "\r\n")
    if "console" in name:
        # What the VM printed, as it always reached standard error, then the message.
        c.equal(done.boxes, [], "message boxes")
        c.expect_exit(done, -1)
        c.equal(done.stderr, printed + msg.on_stderr(text), "standard error")
    else:
        c.expect_failure(done, text)
        c.equal(done.stderr, printed, "standard error: what the VM printed, passed on")


@bed.case("console twin: the splash window shows as in the GUI executable")
def _(c):
    exe, bmp = splash.app_with_splash(c)
    twin = exe.with_suffix(".com")
    shutil.copy(flavour(c.arch, "jlaunch-console"), twin)
    done, probe = splash.launch_with_probe(c, twin, bmp, b"app.com")
    c.expect_clean_run(done, bed.record_of(exe.parent))
    c.check("window" in probe, "no splash window was seen: %r" % probe)
    c.equal(probe.get("mismatches"), ["0"], "pixels that differ from the bitmap")
    c.check("gone" in probe, "the splash window outlived the launch")


@bed.case("console twin: a failure with the splash up goes to standard error, no box")
def _(c):
    bmp = c.folder / "splash.bmp"
    bed.write_bmp(bmp)
    folder = twin_app(c, bed.settings(main_class=None, splash=bed.winpath(bmp)))
    done = bed.launch(c.arch, folder / "MyApp.com", b"MyApp.com")
    c.equal(done.boxes, [], "message boxes")
    c.expect_exit(done, -1)
    c.equal(done.stderr, msg.on_stderr(msg.NO_MAIN_CLASS), "standard error")


# ---- The UTF-8 builds ----------------------------------------------------------------------------

# Text in several scripts: CJK, Greek, an emoji (outside the BMP), combining marks.
FOLDER = "\u6587\u4ef6\u5939 \u03b1\u03b2\u03b3 \U0001F600"
EXE_STEM = "\u5e94\u7528\U0001F680e\u0301"
JRE_FOLDER = "\u0440\u0443\u0441\u0441\u043a\u0438\u0439 \u65e5\u672c jre \u03a9"
CLASS_PATH = "lib\\\u65e5\u672c\u8a9e.jar;lib\\\u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac.jar"
VM_OPTION = "-Dname=\u0394\u03b5\u0301\u4e2d\U0001F600"
ARGUMENTS = ["\u4e2d\u6587", "\u03ba\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1", "e\u0301",
             "\U0001F600\U0001F680", "two \u5b57 words", "\u00e0", "caf\u00e9"]


def unicode_app(c, exe_name, encoding="utf-8", bom=b""):
    """The exe named and placed in Unicode, its JRE at a Unicode path given in its settings file
    (saved in `encoding`); gives the exe and the JRE."""
    folder = c.folder / FOLDER
    folder.mkdir(parents=True)
    jre = bed.make_jre(c.arch, c.folder / JRE_FOLDER, marker=False)
    exe = folder / (EXE_STEM + ".exe")
    shutil.copy(flavour(c.arch, exe_name), exe)
    text = ("[Java Runtime Environment]\r\nMain Class=com.example.App\r\nMaximum Version=any\r\n"
            "JRE Path=%s\r\nVirtual Machine Parameters=%s -Dfixture.echo=1\r\n"
            "[Class Path]\r\nClass Path=%s\r\n" % (bed.winpath(jre), VM_OPTION, CLASS_PATH))
    (folder / (EXE_STEM + ".ini")).write_bytes(bom + text.encode(encoding, "replace"))
    return exe, jre


@bed.table("utf-8 build: names, paths, arguments and options reach the VM as UTF-8", [
    ("GUI", "jlaunch-utf8", b""),
    ("console", "jlaunch-console-utf8", b""),
    ("GUI, settings file with a byte-order mark", "jlaunch-utf8", b"\xef\xbb\xbf"),
])
def _(c, name, bom):
    exe, jre = unicode_app(c, name, bom=bom)
    code, out, err = run(["wine", str(exe)] + ARGUMENTS, timeout=60)
    record = bed.record_of(jre)
    c.expect_clean_record(record)
    if not record:
        return
    c.equal(code, 0, "exit code")
    c.equal(process_of(record), bed.winpath(exe).encode("utf-8"), "process path")
    expected = [a.encode("utf-8") for a in ARGUMENTS]
    c.equal(raw_options(record), [("-Djava.class.path=" + CLASS_PATH).encode("utf-8"),
                                  VM_OPTION.encode("utf-8"), b"-Dfixture.echo=1",
                                  b"-Dsun.java.command=com.example.App " + b" ".join(expected)],
            "VM options")
    c.equal(bed.args_of(record), expected, "main arguments")
    c.check("getproperty sun.jnu.encoding" in record and "forname UTF-8" in record,
            "sun.jnu.encoding not answered as UTF-8")
    decoded = [line for line in record if line.startswith("newstring ")]
    c.equal([line for line in decoded if not line.startswith("newstring UTF-8 ")], [],
            "strings not decoded as UTF-8")
    if "console" in name:
        c.equal(out, b"".join(a + b"\r\n" for a in expected), "main's standard output")


# Values around the settings reader's first buffers (256 and 512 bytes), in characters of two,
# three and four bytes, so that one of them straddles the buffer's end: the reader must read again
# rather than keep a value cut before a character that did not fit.
LONG_VALUES = [("%d-byte characters, %d bytes" % (len(ch.encode("utf-8")), total), ch, total)
               for ch in ("\u03b1", "\u4e2d", "\U0001F600")
               for total in (254, 256, 258, 510, 514)]


@bed.table("utf-8 build: long values whole", LONG_VALUES)
def _(c, character, total):
    width = len(character.encode("utf-8"))
    class_path = "a" * (total % width) + character * (total // width)
    folder = c.folder / "app"
    folder.mkdir()
    shutil.copy(flavour(c.arch, "jlaunch-console-utf8"), folder / "app.exe")
    bed.make_jre(c.arch, folder)
    (folder / "app.ini").write_bytes(
        ("[Java Runtime Environment]\r\nMain Class=A\r\n[Class Path]\r\nClass Path=%s\r\n"
         % class_path).encode("utf-8"))
    code, _, err = run(["wine", str(folder / "app.exe")])
    record = bed.record_of(folder)
    c.expect_clean_record(record)
    c.equal((code, err), (0, b""), "exit code and standard error")
    c.equal(raw_options(record or [])[:1], [("-Djava.class.path=" + class_path).encode("utf-8")],
            "class path")


@bed.case("utf-8 build: a message with a Unicode path reaches standard error as UTF-8")
def _(c):
    exe, jre = unicode_app(c, "jlaunch-console-utf8")
    shutil.rmtree(jre / "bin" / "client")
    code, out, err = run(["wine", str(exe)])
    c.equal(code, 255, "exit code as the shell sees it")
    c.equal(err, msg.on_stderr(msg.EXPLICIT_JRE).encode(), "standard error")
    # The folder of the JRE named in the text: a private one without a library.
    folder = exe.parent
    (folder / "jre" / "bin").mkdir(parents=True)
    (folder / "jre" / "bin" / "java.dll").write_bytes(b"")
    (folder / (EXE_STEM + ".ini")).write_bytes(
        b"[Java Runtime Environment]\r\nMain Class=A\r\n[Class Path]\r\nClass Path=a.jar\r\n")
    code, out, err = run(["wine", str(exe)])
    c.equal(err, msg.on_stderr(msg.NO_JVM % (bed.winpath(folder) + "\\jre\\")).encode("utf-8"),
            "standard error")


@bed.case("plain build unchanged: ANSI code page, settings file in it, others become ?")
def _(c):
    # A folder and a name that code page 1252 can write: the plain build finds nothing else.
    folder = c.folder / "caf\u00e9 \u00c5"
    exe = folder / "\u00e0pp.exe"
    folder.mkdir()
    shutil.copy(c.arch.exe, exe)
    bed.make_jre(c.arch, folder)
    bed.write_ini(folder / "\u00e0pp.ini", bed.settings(
        class_path=CLASS_PATH.encode("cp1252", "replace"),
        params=(VM_OPTION + " -Dcaf\u00e9=\u00c5").encode("cp1252", "replace")))
    code, _, _ = run(["wine", str(exe)] + ARGUMENTS, timeout=60)
    record = bed.record_of(folder)
    c.expect_clean_record(record)
    if not record:
        return
    c.equal(code, 0, "exit code")
    c.check("forname Cp1252" in record, "sun.jnu.encoding not Cp1252")
    # What code page 1252 can write arrives as it is; the rest as "?" or a look-alike letter.
    for argument, got in zip(ARGUMENTS, bed.args_of(record)):
        try:
            c.equal(got, argument.encode("cp1252"), "argument %r" % argument)
        except UnicodeEncodeError:
            c.check(re.fullmatch(rb"[\x20-\xff]+", got) and got != argument.encode("utf-8"),
                    "argument %r arrived as %r" % (argument, got))
    c.equal(len(bed.args_of(record)), len(ARGUMENTS), "number of arguments")
    # sun.java.command joins the arguments as main got them.
    c.equal(raw_options(record), [("-Djava.class.path=" + CLASS_PATH).encode("cp1252", "replace"),
                                  VM_OPTION.encode("cp1252", "replace"), b"-Dcaf\xe9=\xc5",
                                  b"-Dsun.java.command=com.example.App "
                                  + b" ".join(bed.args_of(record))], "VM options")
    c.equal(process_of(record), bed.winpath(exe).encode("cp1252"), "process path")


def main():
    return bed.main_of("wine-flavours-tests", bed.CASES[FIRST_CASE:])



if __name__ == "__main__":
    sys.exit(main())
