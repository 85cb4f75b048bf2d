#!/usr/bin/env python3
"""The Wine test bed: runs the real jlaunch.exe of each Windows build under Wine, on a virtual X
display, against the fixture JVM library, and checks what a user and the Java side would see.

Each case builds its folders (the renamed exe, its INI file, fixture JREs) in a fresh temporary
folder, sets the registry where it matters, and starts the exe through msgbox.exe, which gives it
an exact command line, describes every message box it shows and answers it. What the launcher
passed to the VM is read from the fixture's record file.

Usage: wine_tests.py [--arch win32|win64] [--filter TEXT] [--keep]
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = ROOT / "build"
PREFIX = BUILD / "wineprefix"
WORK = BUILD / "wine-tests"

sys.path.insert(0, str(ROOT / "tests" / "support"))
import messages as msg  # noqa: E402  (the expected texts, written once for every Python test)

SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "ole32.dll",
               "comctl32.dll", "msvcrt.dll"}

# Record lines that mean the launcher misused the JNI.
MISUSE = re.compile(r"^(jni-with-pending|jni-detached|bad-ref|unexpected|leak) ")


class Arch:
    def __init__(self, name, triple, reg_view, pe_magic, manifest_arch):
        self.name = name
        self.dir = BUILD / name
        self.triple = triple
        self.reg_view = reg_view
        self.pe_magic = pe_magic
        self.manifest_arch = manifest_arch

    @property
    def exe(self):
        return self.dir / "jlaunch.exe"

    def fixture(self, variant, file):
        return self.dir / "fixtures" / variant / file


ARCHES = [
    Arch("win32", "i686-w64-mingw32", "/reg:32", "010b", "x86"),
    Arch("win64", "x86_64-w64-mingw32", "/reg:64", "020b", "amd64"),
]


def winpath(path):
    """The Windows name of a Unix path, through Wine's Z: drive."""
    return "Z:" + str(path).replace("/", "\\")


def drive_c():
    return PREFIX / "drive_c"


# ---- The Wine session ----------------------------------------------------------------------------


class WineSession:
    """Xvfb on a free display, the prefix under build/, and a wineserver kept up for the run."""

    def __init__(self):
        self.xvfb = None
        self.env = None
        self.boot_seconds = None

    def __enter__(self):
        try:
            return self._start()
        except BaseException:
            self.__exit__()
            raise

    def _start(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp"], pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        display = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not display.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                display += chunk
        self.env = dict(os.environ)
        self.env.setdefault("HOME", str(Path.home()))  # Wine keeps per-user state there
        self.env.update({
            "DISPLAY": ":" + display.decode().strip(),
            "WINEPREFIX": str(PREFIX),
            "WINEARCH": "win64",
            "WINEDEBUG": "-all",
            # No prompts to install Mono or Gecko while the prefix is made.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        })
        PREFIX.mkdir(parents=True, exist_ok=True)
        quiet = {"env": self.env, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL,
                 "timeout": 60}
        # A server left over from an interrupted run of ours would refuse the persistent one.
        subprocess.run(["wineserver", "-k"], **quiet)
        subprocess.run(["wineserver", "-w"], **quiet)
        # The server forks into the background and keeps the pipes it was given: give it none.
        subprocess.run(["wineserver", "-p"], check=True, **quiet)
        if not (PREFIX / "system.reg").exists():
            started = time.monotonic()
            self.run(["wineboot", "--init"])
            self.boot_seconds = time.monotonic() - started
            # A crashing process must not wait for someone to close a crash dialog.
            self.run(["wine", "reg", "add", r"HKCU\Software\Wine\WineDbg", "/v",
                      "ShowCrashDialog", "/t", "REG_DWORD", "/d", "0", "/f"])
        return self

    def __exit__(self, *exc):
        if self.env:
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()

    def run(self, args, check=True, timeout=300, lang=None, cwd=None):
        """Runs a command and waits for it to end. Output goes through files, not pipes: the
        first Wine process of a session starts services that keep its output handles open."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            env = dict(self.env, LANG=lang) if lang else self.env
            process = subprocess.Popen(args, cwd=cwd, env=env, stdout=out, stderr=err,
                                       stdin=subprocess.DEVNULL)
            try:
                process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                raise
            out.seek(0)
            err.seek(0)
            done = subprocess.CompletedProcess(args, process.returncode, out.read(), err.read())
        if check:
            done.check_returncode()
        return done


SESSION = None


# ---- Fixtures ------------------------------------------------------------------------------------


def write_ini(path, sections):
    lines = []
    for section, keys in sections.items():
        lines.append(b"[" + section.encode() + b"]")
        for key, value in keys.items():
            value = value if isinstance(value, bytes) else value.encode("latin-1")
            lines.append(key.encode() + b"=" + value)
    path.write_bytes(b"\r\n".join(lines) + b"\r\n")


def settings(class_path="app.jar", main_class="com.example.App", params=None, jre_path=None,
             minimum=None, maximum="any", preferred=None, splash=None):
    """The usual INI sections; None leaves a key out."""
    jre = {}
    for key, value in (("Virtual Machine Parameters", params), ("Main Class", main_class),
                       ("Minimum Version", minimum), ("Maximum Version", maximum),
                       ("Preferred versions", preferred), ("JRE Path", jre_path)):
        if value is not None:
            jre[key] = value
    sections = {"Java Runtime Environment": jre}
    if class_path is not None:
        sections["Class Path"] = {"Class Path": class_path}
    if splash is not None:
        sections["Display"] = {"Splash Screen": splash}
    return sections


def make_jre(arch, home, jvm_dirs=("client",), marker=True, variant="fakejvm", dep=True):
    """A JRE folder: bin\\java.dll (only its existence counts), the fixture JVM library in each of
    `jvm_dirs`, and the DLL that library imports, in bin\\ only."""
    (home / "bin").mkdir(parents=True, exist_ok=True)
    if marker:
        (home / "bin" / "java.dll").write_bytes(b"")
    for folder in jvm_dirs:
        (home / "bin" / folder).mkdir(exist_ok=True)
        shutil.copy(arch.fixture(variant, "jvm.dll"), home / "bin" / folder / "jvm.dll")
    if dep:
        shutil.copy(arch.fixture("fakedep", "fakedep.dll"), home / "bin" / "fakedep.dll")
    return home


def record_of(home, folder="client"):
    path = home / "bin" / folder / "jvm-record.txt"
    if not path.exists():
        return None
    return path.read_bytes().decode("latin-1").splitlines()


def write_bmp(path, width=64, height=32):
    row = bytes([0x40, 0x80, 0xC0]) * width
    row += bytes((4 - len(row) % 4) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    path.write_bytes(header + info + pixels)


def set_registry(arch, keys, view=None):
    """Replaces HKLM\\Software\\JavaSoft in the exe's registry view by `keys`: a list of
    (key path below JavaSoft, {value name: (type, data)}) with type "sz", "binary" or "dword"."""
    lines = ["Windows Registry Editor Version 5.00", "",
             r"[-HKEY_LOCAL_MACHINE\Software\JavaSoft]", ""]
    for key, values in keys:
        lines.append("[HKEY_LOCAL_MACHINE\\Software\\JavaSoft\\%s]" % key)
        for name, (kind, data) in values.items():
            if kind == "sz":
                text = '"%s"' % data.replace("\\", "\\\\").replace('"', '\\"')
            elif kind == "binary":
                text = "hex:" + ",".join("%02x" % b for b in data)
            elif kind == "dword":
                text = "dword:%08x" % data
            else:
                raise ValueError(kind)
            lines.append('"%s"=%s' % (name, text))
        lines.append("")
    reg = WORK / "registry.reg"
    reg.write_bytes("\r\n".join(lines).encode("latin-1"))
    SESSION.run(["wine", "reg", "import", winpath(reg), view or arch.reg_view])


# ---- Running the exe -----------------------------------------------------------------------------


class Launch:
    def __init__(self, stdout, returncode, stderr):
        self.boxes = []
        self.exit = None
        self.timed_out = False
        self.shell_code = returncode
        self.stderr = stderr.decode("latin-1", "replace")
        box = None
        for line in stdout.decode("latin-1").splitlines():
            word, _, rest = line.partition(" ")
            if word == "box":
                box = {}
                self.boxes.append(box)
            elif word in ("caption", "text"):
                box[word] = bytes.fromhex(rest).decode("latin-1")
            elif word == "buttons":
                box[word] = [bytes.fromhex(b).decode("latin-1") for b in rest.split(";") if b]
            elif word in ("owner", "icon"):
                box[word] = rest
            elif word == "exit":
                self.exit = int(rest)
                if self.exit >= 1 << 31:
                    self.exit -= 1 << 32
            elif word == "timeout":
                self.timed_out = True
        self.stdout = stdout.decode("latin-1", "replace")


def launch(arch, exe, command_line=b"app.exe", cwd=None, timeout_ms=30000, screenshot=None,
           lang=None):
    """Runs the exe through msgbox.exe; `screenshot` names a .bmp file for the screen as it was
    when the first box was read; `lang` picks the Unix locale, and with it Wine's code page."""
    args = ["wine", str(arch.fixture("msgbox", "msgbox.exe")), "-t", str(timeout_ms)]
    if cwd:
        args += ["-d", cwd]
    if screenshot:
        args += ["-s", winpath(screenshot)]
    args += [exe if isinstance(exe, str) else winpath(exe)]
    # A line longer than half of msgbox.exe's own command line is handed over in a file.
    with tempfile.TemporaryDirectory() as folder:
        if len(command_line) > 8000:
            hex_file = Path(folder) / "line.hex"
            hex_file.write_text(command_line.hex())
            args.append("@" + winpath(hex_file))
        else:
            args.append("x" + command_line.hex())
        done = SESSION.run(args, check=False, timeout=timeout_ms / 1000 + 60, lang=lang)
    return Launch(done.stdout, done.returncode, done.stderr)


# ---- Cases ---------------------------------------------------------------------------------------


class Case:
    def __init__(self, arch, folder):
        self.arch = arch
        self.folder = folder
        self.problems = []

    def check(self, condition, message):
        if not condition:
            self.problems.append(message)
        return condition

    def equal(self, actual, expected, what):
        return self.check(actual == expected, "%s: expected %r, got %r" % (what, expected, actual))

    # Common set-ups.

    def app(self, sections=None, name="app.exe", folder=None):
        """The renamed exe with its INI beside it (none when `sections` is None)."""
        folder = folder or self.folder / "app"
        folder.mkdir(parents=True, exist_ok=True)
        exe = folder / name
        shutil.copy(self.arch.exe, exe)
        if sections is not None:
            stem = name[: name.rfind(".")] if "." in name else name
            write_ini(folder / (stem + ".ini"), sections)
        return exe

    def private_app(self, sections=None, **jre):
        """An exe (app.exe) whose own folder is its JRE; gives that folder."""
        exe = self.app(sections if sections is not None else settings())
        make_jre(self.arch, exe.parent, **jre)
        return exe.parent

    # Common expectations.

    def expect_box(self, launch, text, owner="none"):
        """Exactly one error box with this text, the default caption, the error icon and OK."""
        if not self.equal(len(launch.boxes), 1, "number of message boxes"):
            return
        box = launch.boxes[0]
        self.equal(box.get("text"), text, "message text")
        self.equal(box.get("caption"), "Error", "caption")
        self.equal(box.get("icon"), "hand", "icon")
        self.equal(box.get("buttons"), ["OK"], "buttons")
        self.equal(box.get("owner"), owner, "owner")

    def expect_exit(self, launch, code):
        self.check(not launch.timed_out, "the launcher did not end in time")
        self.equal(launch.exit, code, "exit code")
        self.equal(launch.shell_code, code & 0xFF, "exit code as the shell sees it")

    def expect_failure(self, launch, text, owner="none"):
        self.expect_box(launch, text, owner)
        self.expect_exit(launch, -1)

    def expect_clean_run(self, launch, record):
        self.equal(launch.boxes, [], "message boxes")
        self.expect_exit(launch, 0)
        self.expect_clean_record(record)

    def expect_clean_record(self, record):
        if not self.check(record is not None, "the fixture JVM was not loaded"):
            return
        misuse = [line for line in record if MISUSE.match(line)]
        self.equal(misuse, [], "JNI misuse in the record")


CASES = []


def case(name):
    def register(function):
        CASES.append((name, function))
        return function
    return register


def table(name, rows):
    """Registers one case per row; the row's first item names it."""
    def register(function):
        for row in rows:
            CASES.append(("%s: %s" % (name, row[0]), lambda c, row=row: function(c, *row[1:])))
        return function
    return register


def args_of(record):
    """The bytes of every main argument, from the record."""
    return [bytes.fromhex(line.split(" ", 2)[2]) for line in record if line.startswith("arg ")]


def options_of(record):
    return [line[len("option "):] for line in record if line.startswith("option ")]


# ---- The executables themselves ------------------------------------------------------------------


@case("imports only system DLLs, GUI subsystem, own bitness")
def _(c):
    dump = subprocess.run([c.arch.triple + "-objdump", "-p", str(c.arch.exe)], check=True,
                          stdout=subprocess.PIPE).stdout.decode()
    dlls = {m.lower() for m in re.findall(r"DLL Name: (\S+)", dump)}
    c.check(dlls and dlls <= SYSTEM_DLLS, "imports beyond the system DLLs: %s"
            % sorted(dlls - SYSTEM_DLLS))
    c.check("(Windows GUI)" in dump, "not a GUI subsystem exe")
    c.check(re.search(r"^Magic\s+%s" % c.arch.pe_magic, dump, re.M), "wrong PE magic")


@case("resources: icon group, version, manifest for the build's architecture")
def _(c):
    dump = subprocess.run([c.arch.triple + "-objdump", "-p", str(c.arch.exe)], check=True,
                          stdout=subprocess.PIPE).stdout.decode()
    types = {int(t, 16) for t in re.findall(r"^[0-9a-f]{3}   Entry: ID: 0x([0-9a-f]+)", dump,
                                             re.M)}
    c.equal(types, {3, 14, 16, 24}, "resource types (icon, icon group, version, manifest)")
    data = c.arch.exe.read_bytes()
    c.check("0.1.0.0".encode("utf-16-le") in data or re.search(
        rb"F\0i\0l\0e\0V\0e\0r\0s\0i\0o\0n", data), "no FileVersion in the version resource")
    start, end = data.find(b"<?xml"), data.find(b"</assembly>")
    if not c.check(start >= 0 and end > start, "no manifest text"):
        return
    manifest = ElementTree.fromstring(data[start:end + len(b"</assembly>")])
    ns = {"a": "urn:schemas-microsoft-com:asm.v1"}
    deps = manifest.findall("a:dependency/a:dependentAssembly/a:assemblyIdentity", ns)
    controls = [d.attrib for d in deps if d.get("name") == "Microsoft.Windows.Common-Controls"]
    if c.check(len(controls) == 1, "no common controls dependency"):
        c.equal(controls[0].get("version"), "6.0.0.0", "common controls version")
        c.equal(controls[0].get("processorArchitecture"), c.arch.manifest_arch,
                "common controls architecture")


# ---- Command line --------------------------------------------------------------------------------

COMMAND_LINES = [
    ("two plain", b"app.exe a b", [b"a", b"b"]),
    ("quoted program, -nosplash passed on", b'"C:\\Program Files\\App\\app.exe" -nosplash x',
     [b"-nosplash", b"x"]),
    ("runs of blanks", b"app.exe a    b   ", [b"a", b"b"]),
    ("quoted piece", b'app.exe "two words" three', [b"two words", b"three"]),
    ("text right after a closing quote", b'app.exe "ab"cd', [b"ab", b"cd"]),
    ("quote inside a piece", b'app.exe ab"cd ef"', [b'ab"cd', b'ef"']),
    ("unclosed quote", b'app.exe "rest of the line', [b"rest of the line"]),
    ("one empty", b'app.exe ""', [b""]),
    ("two empty", b'app.exe "" ""', [b"", b""]),
    ("lone quote at the end", b'app.exe a "', [b"a", b""]),
    ("backslash is ordinary", b'app.exe "a\\"b"', [b"a\\", b'b"']),
    ("tab is no separator", b"app.exe a\tb", [b"a\tb"]),
    ("tab after the program name", b"app.exe\ta", []),
    ("unquoted program path with a blank", b"C:\\Program Files\\App\\app.exe a",
     [b"Files\\App\\app.exe", b"a"]),
    ("blanks only after the program", b"app.exe   ", []),
    ("empty command line", b"", []),
    ("leading and trailing white space", b" \t app.exe x \t\r\n", [b"x"]),
    ("/nosplash passed on", b"app.exe x /nosplash", [b"x", b"/nosplash"]),
    ("ANSI bytes unchanged", b"app.exe caf\xe9 \xc4\xd6", [b"caf\xe9", b"\xc4\xd6"]),
]


@table("command line", COMMAND_LINES)
def _(c, line, expected):
    home = c.private_app()
    done = launch(c.arch, home / "app.exe", line)
    record = record_of(home)
    c.expect_clean_run(done, record)
    if record:
        c.equal(args_of(record), expected, "main arguments")
        c.check("main %d" % len(expected) in record, "main did not get %d arguments"
                % len(expected))


@case("arguments reach Java through the system's charset")
def _(c):
    home = c.private_app()
    done = launch(c.arch, home / "app.exe", b"app.exe \xe9")
    record = record_of(home)
    c.expect_clean_run(done, record)
    if record:
        c.check("getproperty sun.jnu.encoding" in record, "sun.jnu.encoding not asked for")
        c.check("newstring Cp1252 e9" in record, "argument not decoded as Cp1252: %r" % record)


@table("charset fallback", [
    ("property unset", "-Dfixture.noencoding=1"),
    ("charset unknown", "-Dfixture.encoding=NoSuchCharset"),
])
def _(c, params):
    home = c.private_app(settings(params=params))
    done = launch(c.arch, home / "app.exe", b"app.exe \xe9")
    record = record_of(home)
    c.expect_clean_run(done, record)
    if record:
        c.check("newstring default e9" in record, "no fallback to String(byte[]): %r" % record)
        c.equal(args_of(record), [b"\xe9"], "main arguments")


@case("code page 932: paths and arguments stepped character by character")
def _(c):
    # Under a Japanese locale Wine's ANSI code page is 932, where the second byte of some
    # characters is 0x5C, the backslash. The exe is named with such a character (表 is 95 5C),
    # so a byte-wise search for the last backslash would put its folder inside the name and
    # miss the private JRE beside it.
    if not c.check(subprocess.run("locale -a | grep -qix ja_JP.utf8", shell=True).returncode == 0,
                   "locale ja_JP.UTF-8 missing (scripts/install-deps.sh makes it)"):
        return
    home = c.private_app(None)
    name = "\u8868.exe"
    shutil.move(home / "app.exe", home / name)
    write_ini(home / "\u8868.ini", settings(params="-Dfixture.encoding=MS932"))
    line = (name + ' \u8868 "\u30bd \u30a2"').encode("cp932")
    done = launch(c.arch, winpath(home / name), line, lang="ja_JP.UTF-8")
    record = record_of(home)
    c.expect_clean_run(done, record)
    if record:
        c.equal(args_of(record), [b"\x95\x5c", b"\x83\x5c \x83\x41"], "main arguments")
        c.check("newstring MS932 955c" in record, "argument not decoded as MS932")


@case("code page 932: a JRE folder whose name ends in a byte like a backslash gets one added")
def _(c):
    # 表 is 95 5C: its last byte looks like a separator, but the name still needs one before
    # "bin\\client\\jvm.dll", in "JRE Path" as in a registered "JavaHome".
    if not c.check(subprocess.run("locale -a | grep -qix ja_JP.utf8", shell=True).returncode == 0,
                   "locale ja_JP.UTF-8 missing (scripts/install-deps.sh makes it)"):
        return
    exe = c.app(settings())
    jre = make_jre(c.arch, exe.parent / "\u8868", marker=False)
    sections = settings(jre_path=winpath(jre).encode("cp932"))
    write_ini(exe.with_suffix(".ini"), sections)
    done = launch(c.arch, exe, b"app.exe x", lang="ja_JP.UTF-8")
    record = record_of(jre)
    c.expect_clean_run(done, record)
    if record:
        c.equal(args_of(record), [b"x"], "main arguments")


# ---- Splash switches (the owner of the box tells whether the splash window exists) --------------

SPLASH_SWITCHES = [
    ("-nosplash suppresses", b"app.exe -nosplash", "none"),
    ("/nosplash suppresses", b"app.exe a /nosplash", "none"),
    ("other letter case does not", b"app.exe -NoSplash", "SplashScreenWindow"),
    ("a second hyphen does not", b"app.exe --nosplash", "SplashScreenWindow"),
    ("a longer argument does not", b"app.exe -nosplash=1", "SplashScreenWindow"),
    ("no switch", b"app.exe", "SplashScreenWindow"),
]


@table("splash switch", SPLASH_SWITCHES)
def _(c, line, owner):
    bmp = c.folder / "splash.bmp"
    write_bmp(bmp)
    exe = c.app(settings(main_class=None, splash=winpath(bmp)))
    c.expect_failure(launch(c.arch, exe, line), msg.NO_MAIN_CLASS, owner=owner)


# ---- Settings file -------------------------------------------------------------------------------

SETTINGS_NAMES = [
    ("app.exe reads app.ini", "app.exe", "app.ini"),
    ("app.bin.exe reads app.bin.ini", "app.bin.exe", "app.bin.ini"),
    ("APP.EXE reads APP.ini", "APP.EXE", "APP.ini"),
]


@table("settings path", SETTINGS_NAMES)
def _(c, exe_name, ini_name):
    folder = c.folder / "app"
    exe = c.app(None, name=exe_name)
    make_jre(c.arch, folder)
    write_ini(folder / ini_name, settings(class_path="right.jar"))
    # A decoy under the other plausible name.
    decoy = "app.ini" if ini_name != "app.ini" else "app.exe.ini"
    write_ini(folder / decoy, settings(class_path="wrong.jar"))
    done = launch(c.arch, exe, exe_name.encode())
    record = record_of(folder)
    c.expect_clean_run(done, record)
    if record:
        c.equal(options_of(record)[:1], ["-Djava.class.path=right.jar"], "class path option")


@case("settings path: no extension, a dot in the folder: cut at the folder's dot")
def _(c):
    tools = c.folder / "tools.old"
    exe = c.app(None, name="app", folder=tools)
    make_jre(c.arch, tools)
    write_ini(c.folder / "tools.ini", settings(class_path="from-parent.jar"))
    done = launch(c.arch, exe, b"app")
    record = record_of(tools)
    c.expect_clean_run(done, record)
    if record:
        c.equal(options_of(record)[:1], ["-Djava.class.path=from-parent.jar"], "class path")


@case("settings path: no dot anywhere stops silently")
def _(c):
    folder = c.folder / "nodot"
    exe = c.app(None, name="app", folder=folder)
    done = launch(c.arch, exe, b"app")
    if "." in str(exe):
        c.check(False, "test folder has a dot: %s" % exe)
    c.equal(done.boxes, [], "message boxes")
    c.expect_exit(done, -1)


@table("settings path: long module path", [("255 characters", 255),
                                            ("259 characters, the longest Win32 runs", 259)])
def _(c, length):
    jre = make_jre(c.arch, c.folder / "jre")
    base = c.folder / "long"
    folder = base / ("d" * (length - len(winpath(base)) - len("\\") - len("\\app.exe")))
    exe = c.app(settings(jre_path=winpath(jre)), folder=folder)
    c.equal(len(winpath(exe)), length, "module path length")
    c.expect_clean_run(launch(c.arch, exe), record_of(jre))


@table("long values", [("255 characters", 255), ("256 characters", 256),
                       ("511 characters", 511), ("5000 characters", 5000)])
def _(c, length):
    class_path = ("lib\\" + "a" * length)[:length]
    params = " ".join(["-Dp=" + "v" * (length - 4)])
    home = c.private_app(settings(class_path=class_path, params=params))
    done = launch(c.arch, home / "app.exe")
    record = record_of(home)
    c.expect_clean_run(done, record)
    if record:
        c.equal(options_of(record), ["-Djava.class.path=" + class_path, params,
                                     "-Dsun.java.command=com.example.App"], "VM options")


@case("VM options: class path first, then the parameters in order")
def _(c):
    home = c.private_app(settings(class_path="lib\\a.jar;lib\\b.jar",
                                  params='-Xmx256m  -Dname=value "-Dq=a b"'))
    done = launch(c.arch, home / "app.exe")
    record = record_of(home)
    c.expect_clean_run(done, record)
    if record:
        c.equal(options_of(record), ["-Djava.class.path=lib\\a.jar;lib\\b.jar", "-Xmx256m",
                                     "-Dname=value", "-Dq=a b",
                                     "-Dsun.java.command=com.example.App"], "VM options")
        c.check("version 0x10002" in record, "not JNI_VERSION_1_2")
        c.check("ignoreunrecognized 0" in record, "unrecognised options ignored")
        c.check("findclass com/example/App" in record, "main class not in slash form")
        order = [line for line in record if line in ("main 0", "detach", "destroy")]
        c.equal(order, ["main 0", "detach", "destroy"], "main, detach, destroy order")


# ---- Messages ------------------------------------------------------------------------------------

SETTINGS_MESSAGES = [
    ("no settings file", None, msg.NO_CLASS_PATH),
    ("no class path", settings(class_path=None), msg.NO_CLASS_PATH),
    ("empty class path", settings(class_path=""), msg.NO_CLASS_PATH),
    ("no main class", settings(main_class=None), msg.NO_MAIN_CLASS),
]


@table("settings message", SETTINGS_MESSAGES)
def _(c, sections, text):
    exe = c.app(sections)
    make_jre(c.arch, exe.parent)
    done = launch(c.arch, exe)
    c.expect_failure(done, text)
    c.equal(record_of(exe.parent), None, "record (the JVM must not be loaded)")


@case("COM start-up fails: one box, nothing read, COM still shut down")
def _(c):
    # The exe's own name selects a DLL override that applies to it alone: its ole32.dll is the
    # stand-in beside it, whose CoInitializeEx fails with RPC_E_CHANGED_MODE.
    name = "comfail.exe"
    SESSION.run(["wine", "reg", "add", r"HKCU\Software\Wine\AppDefaults\%s\DllOverrides" % name,
                 "/v", "ole32", "/d", "native", "/f"])
    home = c.private_app()
    exe = c.app(settings(), name=name, folder=home)
    shutil.copy(c.arch.fixture("fakeole32", "ole32.dll"), home / "ole32.dll")
    done = launch(c.arch, exe, name.encode())
    c.expect_failure(done, msg.COM_FAILED % -2147417850)
    com = (home / "com-record.txt").read_text().splitlines() if (
        home / "com-record.txt").exists() else None
    c.equal(com, ["coinitializeex 2", "couninitialize"], "COM calls (2: apartment threaded)")
    c.equal(record_of(home), None, "record (the JVM must not be loaded)")


# (name, VM parameters, fixture variant, message, whether the VM was created)
VM_MESSAGES = [
    ("no JNI_CreateJavaVM", "", "fakejvm_nocreate", (msg.NO_EXPORT % 127)),
    ("no JNI_GetDefaultJavaVMInitArgs", "", "fakejvm_nodefault", (msg.NO_EXPORT % 127)),
    ("VM refuses an option", "-Dfixture.refuse=1", "fakejvm", msg.CREATE),
    ("unrecognised option", "--no-such-option", "fakejvm",
     msg.create_with("Unrecognized option: --no-such-option")),
    ("the VM's words, trimmed", '"-Dfixture.say= said " -Dfixture.refuse=1', "fakejvm",
     msg.create_with("said")),
    ("the VM ends the process while created", "-Dfixture.abort=1", "fakejvm",
     msg.create_with(msg.HEAP_NOT_RESERVED)),
    ("main class missing", "-Dfixture.missingclass=1", "fakejvm",
     msg.MAIN_CLASS % "com/example/App"),
    ("no main, nothing pending", "-Dfixture.nomain=clean", "fakejvm", msg.NO_MAIN),
    ("String class missing", "-Dfixture.nostringclass=1", "fakejvm",
     msg.LOAD_MAIN % "com/example/App"),
]


@table("VM message", VM_MESSAGES)
def _(c, params, variant, text):
    home = c.private_app(settings(params=params), variant=variant)
    done = launch(c.arch, home / "app.exe")
    c.expect_failure(done, text)
    record = record_of(home)
    if variant == "fakejvm":
        c.expect_clean_record(record)
    if text == msg.MAIN_CLASS % "com/example/App" and record:
        c.check("describe java/lang/NoClassDefFoundError" in record,
                "the VM's error was not described first")
    if text.startswith(msg.CREATE) and record:
        c.check("destroy" not in record, "a VM that was never created was destroyed")


@case("VM: JNI_GetDefaultJavaVMInitArgs must exist but is never called")
def _(c):
    # The fixture ends the process with 134 when it is called, and records the call.
    home = c.private_app()
    done = launch(c.arch, home / "app.exe")
    record = record_of(home)
    c.expect_clean_run(done, record)
    c.check(record and "unexpected getdefaultargs" not in record, "the launcher called it")


# (name, VM parameters, exit code, record lines that must be there)
VM_OUTCOMES = [
    ("main returns", "", 0, ["main 0", "detach", "destroy"]),
    ("no main, exception pending: no box", "-Dfixture.nomain=pending", -1,
     ["describe java/lang/NoSuchMethodError", "destroy"]),
    ("detach fails: no box", "-Dfixture.detachfail=1", -1, ["detach", "destroy"]),
]


@table("VM outcome", VM_OUTCOMES)
def _(c, params, code, lines):
    home = c.private_app(settings(params=params))
    done = launch(c.arch, home / "app.exe")
    record = record_of(home)
    c.equal(done.boxes, [], "message boxes")
    c.expect_exit(done, code)
    c.expect_clean_record(record)
    if record:
        c.equal([line for line in lines if line not in record], [], "missing record lines")
        if "nomain" in params:
            c.check(not any(line.startswith("main ") for line in record),
                    "main was called although it does not exist")


# A crash is no success: an exception out of main fails the launch, after the teardown, and the
# GUI executable shows it once the VM has described it.
@case("main throws: described on stderr, shown in a box, then -1")
def _(c):
    home = c.private_app(settings(params="-Dfixture.throw=1"))
    done = launch(c.arch, home / "app.exe")
    c.expect_failure(done, msg.main_exception("java.lang.RuntimeException: thrown by main"))
    c.check("Exception in thread \"main\" java.lang.RuntimeException" in done.stderr,
            "no exception text on stderr: %r" % done.stderr[-300:])
    record = record_of(home)
    c.expect_clean_record(record)
    if record:
        lines = ["describe java/lang/RuntimeException", "tostring java/lang/RuntimeException",
                 "detach", "destroy"]
        c.check([line for line in lines if line in record] == lines
                and record.index(lines[0]) < record.index(lines[1]) < record.index(lines[2]),
                "described first, then shown, then detached: %r" % record[-30:])


@case("launch log: made with its folders, the launch recorded; one that cannot be written changes nothing")
def _(c):
    box = msg.main_exception("java.lang.RuntimeException: thrown by main")
    sections = settings(params="-Dfixture.throw=1")
    sections["Diagnostics"] = {"Log File": "$APPDIR\\logs\\new\\launch.log"}
    home = c.private_app(sections)
    done = launch(c.arch, home / "app.exe")
    c.expect_failure(done, box)
    log = home / "logs" / "new" / "launch.log"
    if not c.check(log.exists(), "no log at %s" % log):
        return
    lines = log.read_bytes().decode("latin-1").splitlines()
    expected = ["VM options given:", "  -Dfixture.throw=1", "VM created",
                "main called: com/example/App",
                "ended: main threw java.lang.RuntimeException: thrown by main", "message shown:",
                "exit code: -1"]
    at = 0
    for line in expected:
        at = lines.index(line, at) if line in lines[at:] else -1
        if not c.check(at >= 0, "no %r in order in the log:\n%s" % (line, "\n".join(lines))):
            return
    c.check(lines[1].startswith("==== launch 20"), "no header: %r" % lines[:2])
    # A file where the log's folder would be: the same box and exit code, nothing else.
    blocked = c.folder / "blocked"
    blocked.mkdir()
    exe = c.app(sections, folder=blocked)
    make_jre(c.arch, blocked)
    (blocked / "logs").write_bytes(b"a file")
    done = launch(c.arch, exe)
    c.expect_failure(done, box)


# ---- JVM library loading -------------------------------------------------------------------------


@case("load: the JVM's own dependency is found in the JRE's bin folder only")
def _(c):
    exe = c.app(settings())
    jre = make_jre(c.arch, exe.parent / "jre")
    other = c.folder / "elsewhere"
    other.mkdir()
    done = launch(c.arch, exe, cwd=winpath(other))
    c.expect_clean_run(done, record_of(jre))
    c.check(not (exe.parent / "fakedep.dll").exists(), "dependency beside the exe")


# (name, where the late library's own dependency lies, the record's line for the late load)
LATE_LOADS = [
    ("in bin\\ only: found through the DLL directory", "bin", "lateload 43"),
    ("in the current folder only: not found, that folder left the search", "cwd",
     "lateload failed 126"),
    ("nowhere: not found", None, "lateload failed 126"),
]


@table("load: a library loaded by full path after main started, its dependency", LATE_LOADS)
def _(c, where, line):
    # As the JDK's own launcher in bin\ would have it, the JRE's bin\ folder stays the DLL
    # directory for the whole process: a native library the application loads later by its full
    # path finds its imports there. The library lies outside the JRE and the exe's folder, the
    # launch runs in a folder of its own.
    late = c.folder / "native" / "fakelate.dll"
    late.parent.mkdir()
    shutil.copy(c.arch.fixture("fakelate", "fakelate.dll"), late)
    exe = c.app(settings(params="-Dfixture.loadlate=" + winpath(late)))
    jre = make_jre(c.arch, exe.parent / "jre")
    cwd = c.folder / "work"
    cwd.mkdir()
    dep = c.arch.fixture("fakelate", "fakelatedep.dll")
    if where == "bin":
        shutil.copy(dep, jre / "bin" / "fakelatedep.dll")
    elif where == "cwd":
        shutil.copy(dep, cwd / "fakelatedep.dll")
    done = launch(c.arch, exe, cwd=winpath(cwd))
    record = record_of(jre)
    c.expect_clean_run(done, record)
    if record:
        c.equal([r for r in record if r.startswith("lateload ")], [line], "late load")


@case("load: missing dependency fails with 126")
def _(c):
    exe = c.private_app(dep=False) / "app.exe"
    path = winpath(exe.parent) + "\\bin\\client\\jvm.dll"
    c.expect_failure(launch(c.arch, exe), msg.LOAD % (path, 126))


@case("load: a file that is no library fails with 193")
def _(c):
    exe = c.private_app() / "app.exe"
    (exe.parent / "bin" / "client" / "jvm.dll").write_bytes(b"not a library")
    path = winpath(exe.parent) + "\\bin\\client\\jvm.dll"
    c.expect_failure(launch(c.arch, exe), msg.LOAD % (path, 193))


@case("load: a library of the other bitness fails with 193")
def _(c):
    other = ARCHES[1] if c.arch is ARCHES[0] else ARCHES[0]
    exe = c.private_app() / "app.exe"
    shutil.copy(other.fixture("fakejvm", "jvm.dll"), exe.parent / "bin" / "client" / "jvm.dll")
    path = winpath(exe.parent) + "\\bin\\client\\jvm.dll"
    c.expect_failure(launch(c.arch, exe), msg.LOAD % (path, 193))


# ---- JRE location --------------------------------------------------------------------------------


def jvm_folder_named_dll(home, folder="client"):
    """Makes bin\\<folder>\\jvm.dll a folder: it counts as found, and the load then fails with a
    message that shows the path the launcher chose."""
    target = home / "bin" / folder / "jvm.dll"
    target.mkdir(parents=True)
    return target


@case("explicit JRE: used, with or without a trailing backslash")
def _(c):
    for jre_path_suffix in ("", "\\"):
        jre = make_jre(c.arch, c.folder / ("explicit" + str(len(jre_path_suffix))), marker=False)
        exe = c.app(settings(jre_path=winpath(jre) + jre_path_suffix))
        make_jre(c.arch, exe.parent)  # a private JRE that must be ignored
        done = launch(c.arch, exe)
        c.expect_clean_run(done, record_of(jre))
        c.equal(record_of(exe.parent), None, "private JRE used")


@case("explicit JRE: the same jvm path with or without a trailing backslash")
def _(c):
    jre = c.folder / "explicit"
    folder = jvm_folder_named_dll(jre)
    errnos = []
    for index, suffix in enumerate(("", "\\")):
        exe = c.app(settings(jre_path=winpath(jre) + suffix), folder=c.folder / ("app%d" % index))
        done = launch(c.arch, exe)
        c.equal(len(done.boxes), 1, "message boxes")
        if done.boxes:
            m = re.fullmatch(re.escape(msg.LOAD_PREFIX) + r"(.*) \(errno = (-?\d+)\)\.\n",
                             done.boxes[0]["text"], re.S)
            if c.check(m, "unexpected text %r" % done.boxes[0]["text"]):
                c.equal(m.group(1), winpath(folder), "jvm path")
                errnos.append(m.group(2))
    c.equal(len(set(errnos)), 1, "same errno both times")


@case("explicit JRE: server library accepted without bin\\java.dll")
def _(c):
    jre = make_jre(c.arch, c.folder / "explicit", jvm_dirs=("server",), marker=False)
    done = launch(c.arch, c.app(settings(jre_path=winpath(jre))))
    c.expect_clean_run(done, record_of(jre, "server"))


@case("explicit JRE: client preferred over server, hotspot, classic")
def _(c):
    jre = make_jre(c.arch, c.folder / "explicit", jvm_dirs=("hotspot", "classic", "server",
                                                            "client"))
    done = launch(c.arch, c.app(settings(jre_path=winpath(jre))))
    c.expect_clean_run(done, record_of(jre, "client"))
    c.equal([f for f in ("server", "classic", "hotspot") if record_of(jre, f)], [],
            "other libraries loaded")


@case("explicit JRE: classic before hotspot")
def _(c):
    jre = make_jre(c.arch, c.folder / "explicit", jvm_dirs=("hotspot", "classic"))
    done = launch(c.arch, c.app(settings(jre_path=winpath(jre))))
    c.expect_clean_run(done, record_of(jre, "classic"))


@case("explicit JRE: none of the libraries gives the explicit-path message")
def _(c):
    jre = c.folder / "empty"
    (jre / "bin").mkdir(parents=True)
    exe = c.private_app(settings(jre_path=winpath(jre))) / "app.exe"
    c.expect_failure(launch(c.arch, exe), msg.EXPLICIT_JRE)
    c.equal(record_of(exe.parent), None, "private JRE used")


@case("explicit JRE: a relative path is relative to the current directory")
def _(c):
    cwd = c.folder / "cwd"
    jre = make_jre(c.arch, cwd / "rel" / "jre")
    exe = c.app(settings(jre_path="rel\\jre"))
    done = launch(c.arch, exe, cwd=winpath(cwd))
    c.expect_clean_run(done, record_of(jre))
    # And the path stays relative: seen in the load message when the library is a folder.
    cwd2 = c.folder / "cwd2"
    jvm_folder_named_dll(cwd2 / "rel" / "jre")
    done = launch(c.arch, exe, cwd=winpath(cwd2))
    c.check(len(done.boxes) == 1 and done.boxes[0]["text"].startswith(
        msg.LOAD_START % "rel\\jre\\bin\\client\\jvm.dll"),
        "relative jvm path not kept: %r" % done.boxes)


@case("private JRE: the exe's folder before its jre subfolder")
def _(c):
    exe = c.private_app() / "app.exe"
    sub = make_jre(c.arch, exe.parent / "jre")
    c.expect_clean_run(launch(c.arch, exe), record_of(exe.parent))
    c.equal(record_of(sub), None, "jre subfolder used")


@case("private JRE: the jre subfolder, with the registry not consulted")
def _(c):
    registered = make_jre(c.arch, c.folder / "registered")
    set_registry(c.arch, [("Java Runtime Environment\\1.6",
                           {"JavaHome": ("sz", winpath(registered))})])
    exe = c.app(settings())
    sub = make_jre(c.arch, exe.parent / "jre")
    c.expect_clean_run(launch(c.arch, exe), record_of(sub))
    c.equal(record_of(registered), None, "registered JRE used")


@case("private JRE without a JVM library names the folder; no registry")
def _(c):
    registered = make_jre(c.arch, c.folder / "registered")
    set_registry(c.arch, [("Java Runtime Environment\\1.6",
                           {"JavaHome": ("sz", winpath(registered))})])
    exe = c.app(settings())
    make_jre(c.arch, exe.parent / "jre", jvm_dirs=())
    c.expect_failure(launch(c.arch, exe), msg.NO_JVM % (winpath(exe.parent) + "\\jre\\"))
    c.equal(record_of(registered), None, "registered JRE used")


@case("private JRE: a folder named jvm.dll counts, then fails to load")
def _(c):
    exe = c.app(settings())
    (exe.parent / "bin").mkdir()
    (exe.parent / "bin" / "java.dll").write_bytes(b"")
    folder = jvm_folder_named_dll(exe.parent)
    done = launch(c.arch, exe)
    c.equal(len(done.boxes), 1, "message boxes")
    if done.boxes:
        c.check(done.boxes[0]["text"].startswith(
            msg.LOAD_START % winpath(folder)),
            "unexpected text %r" % done.boxes[0]["text"])
    c.expect_exit(done, -1)


# ---- Registered JREs -----------------------------------------------------------------------------


def sz(path):
    return {"JavaHome": ("sz", winpath(path))}


# (name, [(subkey below JavaSoft, value kind or None for no JavaHome, JRE made or not)],
#  settings keywords, expected chosen subkey or a message)
JRE = "Java Runtime Environment\\"
REGISTRY = [
    ("update beats plain", [JRE + "1.6", JRE + "1.6.0_20"], {}, JRE + "1.6.0_20"),
    ("maximum 1.6 takes 1.6.0_20, skips 1.7", [JRE + "1.6.0_20", JRE + "1.7"],
     {"maximum": "1.6"}, JRE + "1.6.0_20"),
    ("bounds are inclusive (maximum)", [JRE + "1.5.0_04", JRE + "1.5.0_07", JRE + "1.5.0_08"],
     {"minimum": "1.5.0.5", "maximum": "1.5.0.7"}, JRE + "1.5.0_07"),
    ("bounds are inclusive (minimum)", [JRE + "1.5.0_04", JRE + "1.5.0_05"],
     {"minimum": "1.5.0.5", "maximum": "1.5.0.5"}, JRE + "1.5.0_05"),
    ("preferred family, highest in it", [JRE + "1.5.0_11", JRE + "1.5.0_22", JRE + "1.6.0_10"],
     {"preferred": "1.5;1.6"}, JRE + "1.5.0_22"),
    ("list order of preferences decides", [JRE + "1.5.0_22", JRE + "1.6.0_10"],
     {"preferred": "1.4;1.6;1.5"}, JRE + "1.6.0_10"),
    ("no preference matches: highest", [JRE + "1.5.0_22", JRE + "1.6.0_10"],
     {"preferred": "1.4"}, JRE + "1.6.0_10"),
    ("tie: the one listed first wins", [JRE + "1.5", JRE + "1.5.0"], {}, JRE + "1.5"),
    ("tie: listing order, not name length", [JRE + "1.5.0_00", JRE + "1.5.0.0"], {},
     JRE + "1.5.0.0"),
    ("missing JavaHome is passed over", [(JRE + "1.8", None), JRE + "1.7"], {}, JRE + "1.7"),
    ("home without JVM is passed over", [(JRE + "1.8", "nojvm"), JRE + "1.7"], {}, JRE + "1.7"),
    ("empty binary JavaHome is passed over", [(JRE + "1.8", "emptybinary"), JRE + "1.7"], {},
     JRE + "1.7"),
    ("binary JavaHome read as text up to its zero", [(JRE + "1.8", "binary"), JRE + "1.7"], {},
     JRE + "1.8"),
    ("binary JavaHome without a zero read whole", [(JRE + "1.8", "binarynozero"), JRE + "1.7"],
     {}, JRE + "1.8"),
    ("JavaHome without trailing backslash", [(JRE + "1.8", "sz")], {}, JRE + "1.8"),
    ("JavaHome with trailing backslash", [(JRE + "1.8", "szslash")], {}, JRE + "1.8"),
    ("nothing registered", [], {"minimum": "1.5"}, msg.DOWNLOAD % "minimum 1.5"),
    ("nothing in range", [JRE + "1.4.2_05"], {"minimum": "1.5", "maximum": "1.6"},
     msg.DOWNLOAD % "between 1.5 and 1.6"),
    # Deliberately unlike the letter of the old rule: no maximum is no upper bound.
    ("no maximum is no upper bound", [JRE + "1.6", JRE + "99"], {"maximum": None}, JRE + "99"),
    ("digitless maximum is no upper bound", [JRE + "1.6", JRE + "99"], {"maximum": "Any"},
     JRE + "99"),
    ("exact version required", [JRE + "1.6"], {"minimum": "1.5.0.1", "maximum": "1.5.0.1"},
     msg.DOWNLOAD % "version 1.5.0.1 is required"),
    ("Java 9 and later: JRE key", ["JRE\\11.0.2"], {}, "JRE\\11.0.2"),
    ("Java 9 and later: JDK key", ["JDK\\17.0.1"], {}, "JDK\\17.0.1"),
    # The two keys of Java 9 and later are one pool, filtered, sorted and chosen as one.
    ("JRE and JDK keys are one pool: highest", ["JDK\\21", "JRE\\11"], {}, "JDK\\21"),
    ("pool: the preferred version may be in the JDK key",
     ["JRE\\11.0.2", "JDK\\21.0.1"], {"preferred": "21"}, "JDK\\21.0.1"),
    ("pool: the preferred version may be in the JRE key",
     ["JRE\\11.0.2", "JDK\\21.0.1"], {"preferred": "11"}, "JRE\\11.0.2"),
    ("pool: bounds over both keys", ["JRE\\11.0.2", "JDK\\17.0.1", "JDK\\21.0.1"],
     {"minimum": "12", "maximum": "20"}, "JDK\\17.0.1"),
    ("pool: a tie goes to the JRE key, listed first", ["JDK\\17.0.1", "JRE\\17.0.1"], {},
     "JRE\\17.0.1"),
    ("pool: a JDK without a JVM leaves the JRE", [("JDK\\21", "nojvm"), "JRE\\11"], {},
     "JRE\\11"),
    ("the old key wins when it yields one", [JRE + "1.8", "JDK\\21"], {}, JRE + "1.8"),
    ("new keys when the old key yields nothing in range", [JRE + "1.4", "JDK\\17"],
     {"minimum": "1.5"}, "JDK\\17"),
    ("new keys follow the same bounds", ["JDK\\17", "JDK\\21"], {"maximum": "17"}, "JDK\\17"),
    ("new keys follow the preferences", ["JDK\\17", "JDK\\21"], {"preferred": "17"}, "JDK\\17"),
]


def registry_case(c, entries, keywords):
    """Registers the rows' runtimes (fixture JREs where made) and puts an exe with the row's
    settings beside its INI; gives the exe and each key's home."""
    keys, homes = [], {}
    for entry in entries:
        key, kind = (entry, "sz") if isinstance(entry, str) else entry
        home = c.folder / "jres" / key.replace("\\", "_").replace(" ", "_")
        homes[key] = home
        if kind != "nojvm":
            make_jre(c.arch, home, marker=False)
        else:
            (home / "bin").mkdir(parents=True)
        path = winpath(home).encode("latin-1")
        values = {
            None: {},
            "sz": {"JavaHome": ("sz", winpath(home))},
            "nojvm": {"JavaHome": ("sz", winpath(home))},
            "szslash": {"JavaHome": ("sz", winpath(home) + "\\")},
            "emptybinary": {"JavaHome": ("binary", b"")},
            "binary": {"JavaHome": ("binary", path + b"\0garbage")},
            "binarynozero": {"JavaHome": ("binary", path)},
        }[kind]
        keys.append((key, values))
    set_registry(c.arch, keys)
    options = {"maximum": "any"}
    options.update(keywords)
    return c.app(settings(**options)), homes


@table("registry", REGISTRY)
def _(c, entries, keywords, expected):
    exe, homes = registry_case(c, entries, keywords)
    done = launch(c.arch, exe)
    chosen = [key for key, home in homes.items() if record_of(home)]
    if expected in homes:
        c.expect_clean_run(done, record_of(homes[expected]))
        c.equal(chosen, [expected], "JREs loaded")
    else:
        c.expect_failure(done, expected)
        c.equal(chosen, [], "JREs loaded")


@case("registry: a JavaHome of one zero byte means the current drive's root")
def _(c):
    root_bin = drive_c() / "bin"
    if root_bin.exists():
        shutil.rmtree(root_bin)
    try:
        make_jre(c.arch, drive_c(), marker=False)
        for kind, value in (("sz", ("sz", "")), ("binary", ("binary", b"\0"))):
            record_file = root_bin / "client" / "jvm-record.txt"
            if record_file.exists():
                record_file.unlink()
            set_registry(c.arch, [(JRE + "1.6", {"JavaHome": value})])
            exe = c.app(settings(), folder=c.folder / kind)
            done = launch(c.arch, exe, cwd="C:\\")
            c.expect_clean_run(done, record_of(drive_c()))
            # On another drive the same value finds nothing.
            done = launch(c.arch, exe, cwd=winpath(c.folder))
            c.expect_failure(done, msg.DOWNLOAD % "latest version")
    finally:
        shutil.rmtree(root_bin, ignore_errors=True)


@case("registry: the exe reads its own registry view only")
def _(c):
    other_view = "/reg:64" if c.arch.reg_view == "/reg:32" else "/reg:32"
    home = make_jre(c.arch, c.folder / "registered")
    set_registry(c.arch, [])
    set_registry(c.arch, [(JRE + "1.6", sz(home))], view=other_view)
    try:
        done = launch(c.arch, c.app(settings()))
        c.expect_failure(done, msg.DOWNLOAD % "latest version")
    finally:
        set_registry(c.arch, [], view=other_view)


@case("registry: the chosen home's library is loaded by its full path")
def _(c):
    # A folder named jvm.dll counts for the scan; the failing load then shows the path used.
    home = c.folder / "registered"
    jvm_folder_named_dll(home)
    set_registry(c.arch, [(JRE + "1.6", sz(home))])
    done = launch(c.arch, c.app(settings()))
    c.equal(len(done.boxes), 1, "message boxes")
    if done.boxes:
        c.check(done.boxes[0]["text"].startswith(msg.LOAD_PREFIX + winpath(home) + "\\bin\\"),
                done.boxes[0]["text"])


# ---- Driver --------------------------------------------------------------------------------------


def main_of(work_name, cases):
    """Runs `cases` (entries of CASES) alone, in case folders of their own (BUILD / work_name), so
    that a run of the other cases is never disturbed; the prefix can be a separate one too
    (JLAUNCH_WINEPREFIX), for runs beside theirs."""
    global WORK, PREFIX
    WORK = BUILD / work_name
    if os.environ.get("JLAUNCH_WINEPREFIX"):
        PREFIX = Path(os.environ["JLAUNCH_WINEPREFIX"])
    CASES[:] = cases
    return main()


def main():
    global SESSION
    parser = argparse.ArgumentParser()
    parser.add_argument("--arch", choices=[a.name for a in ARCHES])
    parser.add_argument("--filter", default="")
    parser.add_argument("--keep", action="store_true", help="keep the case folders")
    options = parser.parse_args()
    arches = [a for a in ARCHES if not options.arch or a.name == options.arch]
    for arch in arches:
        if not arch.exe.exists():
            sys.exit("missing %s: build it first" % arch.exe)

    shutil.rmtree(WORK, ignore_errors=True)
    WORK.mkdir(parents=True)
    passed = failed = 0
    started = time.monotonic()
    with WineSession() as SESSION:
        if SESSION.boot_seconds is not None:
            print("wine prefix made in %.1f s" % SESSION.boot_seconds)
        for arch in arches:
            for index, (name, function) in enumerate(CASES):
                if options.filter not in name:
                    continue
                folder = Path(tempfile.mkdtemp(prefix="case%03d_" % index,
                                               dir=WORK))
                c = Case(arch, folder)
                case_started = time.monotonic()
                try:
                    function(c)
                except Exception as error:  # a broken case is a failed case
                    c.problems.append("%s: %s" % (type(error).__name__, error))
                seconds = time.monotonic() - case_started
                if c.problems:
                    failed += 1
                    print("FAIL [%s] %s (%.1f s)" % (arch.name, name, seconds))
                    for problem in c.problems:
                        print("     " + problem)
                else:
                    passed += 1
                    print("ok   [%s] %s (%.1f s)" % (arch.name, name, seconds))
                sys.stdout.flush()
                if not options.keep and not c.problems:
                    shutil.rmtree(folder, ignore_errors=True)
        set_registry(arches[0], [], view="/reg:32")
        set_registry(arches[0], [], view="/reg:64")
    print("wine cases took %.0f s" % (time.monotonic() - started))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
