#!/usr/bin/env python3
"""jlaunch-brand on the real Windows builds: the Linux tool and each Windows tool (under Wine)
brand jlaunch.exe to the same bytes; the Windows API reads the new version information and icons
back (verprobe.exe); the branded copy, and a signed one, start the fixture VM, and so does one
that needed a new section after a last section shorter in memory than in the file; bad inputs
(hostile ones of a megabyte that would ask gigabytes too, the Linux tool under a 2 GB
address-space limit) are refused with one line, exit code 1 and no output file.

The cases use the Wine test bed of wine_tests.py.

Usage: brand_wine_tests.py [--arch win32|win64] [--filter TEXT] [--keep]
"""
import re
import resource
import shutil
import struct
import subprocess
import sys
import zlib
from pathlib import Path

import wine_tests as bed

LINUX_TOOL = bed.BUILD / "linux" / "jlaunch-brand"
# The Windows tool reads its UTF-16 command line; Wine makes it from UTF-8 arguments only under
# a UTF-8 locale.
UTF8_LOCALE = "C.UTF-8"

TEXTS = {
    "--product": ("ProductName", "Звёздный 製品 Ελληνικά 😀"),
    "--company": ("CompanyName", "Société Générale d'Exemple"),
    "--description": ("FileDescription", "مُطلق التطبيقات"),
    "--copyright": ("LegalCopyright", "© 2026 Example"),
}
VERSION = "2.65535.0.17"


# ---- An icon file made here: every kind of image the format holds --------------------------------


def png_image(side):
    rows = b"".join(b"\0" + bytes(v for x in range(side)
                                   for v in (x & 0xFF, y & 0xFF, (x ^ y) & 0xFF, 0xFF))
                    for y in range(side))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def dib_image(side, bits):
    """A bitmap icon image: header, palette, pixels (a pattern), and the AND mask."""
    stride = (side * bits + 31) // 32 * 4
    mask_stride = (side + 31) // 32 * 4
    colors = 1 << bits if bits <= 8 else 0
    header = struct.pack("<IiiHHIIiiII", 40, side, 2 * side, 1, bits, 0, 0, 0, 0, colors, 0)
    palette = b"".join(bytes((i * 17 & 0xFF, i * 5 & 0xFF, i * 3 & 0xFF, 0)) for i in range(colors))
    pixels = bytes((i * 7) & 0xFF for i in range(stride * side))
    return header + palette + pixels + bytes(mask_stride * side)


# (side, bits, PNG?) and how the group entry should read back: width byte, bit count.
ICON_IMAGES = [(16, 4, False), (32, 8, False), (48, 32, False), (256, 32, True)]


def make_icon(path):
    images = [(side, bits, png_image(side) if png else dib_image(side, bits))
              for side, bits, png in ICON_IMAGES]
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for side, bits, image in images:
        directory += struct.pack("<BBBBHHII", side % 256, side % 256, 16 if bits == 4 else 0, 0, 1,
                                 bits, len(image), offset + len(data))
        data += image
    path.write_bytes(directory + data)
    return [(side % 256, side % 256, bits, len(image)) for side, bits, image in images]


# ---- Executables made here: hostile resource trees, layouts to keep -----------------------------


def minimal_pe(resources):
    """A PE32 executable whose only section holds `resources` as its resource section."""
    section_rva, raw_offset = 0x1000, 0x200
    raw_size = (len(resources) + 0x1FF) // 0x200 * 0x200
    image_size = section_rva + (len(resources) + 0xFFF) // 0x1000 * 0x1000
    header = bytearray(raw_offset)
    header[0:2] = b"MZ"
    struct.pack_into("<I", header, 0x3C, 0x80)
    struct.pack_into("<4sHHIIIHH", header, 0x80, b"PE\0\0", 0x14C, 1, 0, 0, 0, 224, 0x0102)
    optional = 0x80 + 24
    struct.pack_into("<H", header, optional, 0x10B)
    struct.pack_into("<II", header, optional + 32, 0x1000, 0x200)  # section, file alignment
    struct.pack_into("<II", header, optional + 56, image_size, raw_offset)
    struct.pack_into("<H", header, optional + 68, 2)
    struct.pack_into("<I", header, optional + 92, 16)
    struct.pack_into("<II", header, optional + 96 + 8 * 2, section_rva, len(resources))
    struct.pack_into("<8sIIII", header, optional + 224, b".rsrc", len(resources), section_rva,
                     raw_size, raw_offset)
    struct.pack_into("<I", header, optional + 224 + 36, 0x40000040)
    return bytes(header) + resources + bytes(raw_size - len(resources))


def repeated_name_exe():
    """1 MB: a resource root of 65,535 named and 65,535 numbered entries that all name one
    65,535-character string (17 GB if each entry took its own copy)."""
    half = 0xFFFF
    string = 16 + 8 * 2 * half
    root = struct.pack("<IIHHHH", 0, 0, 0, 0, half, half)
    entry = struct.pack("<II", 0x80000000 | string, 0x80000000)
    return minimal_pe(root + entry * (2 * half) + struct.pack("<H", 0xFFFF) + b"a\0" * 0xFFFF)


def self_overlapping_icon():
    """1 MB: 65,535 entries, each the whole file from offset 0, whose first bytes (00 00 01 00)
    read as a 65,536-byte bitmap header (69 GB if each image took its own copy)."""
    count = 0xFFFF
    size = 6 + 16 * count
    return struct.pack("<HHH", 0, 1, count) + struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, size,
                                                          0) * count


def sections_of(data):
    """(name, virtual size, address, raw size, raw offset) of each section header."""
    peo = struct.unpack_from("<I", data, 0x3C)[0]
    count, optional_size = struct.unpack_from("<H", data, peo + 6)[0], \
        struct.unpack_from("<H", data, peo + 20)[0]
    table = peo + 24 + optional_size
    return [(data[h:h + 8].rstrip(b"\0").decode(),) + struct.unpack_from("<IIII", data, h + 8)
            for h in (table + 40 * i for i in range(count))]


def with_short_last_section(data):
    """`data` with a last section whose file data (0x1200 bytes) is longer than what the loader
    maps of it (VirtualSize 0x10, one page): branding must then add a section of its own."""
    data = bytearray(data)
    peo = struct.unpack_from("<I", data, 0x3C)[0]
    optional = peo + 24
    sections = sections_of(data)
    _, virtual, address, raw_size, _ = sections[-1]
    rva = address + (virtual + 0xFFF) // 0x1000 * 0x1000
    data += bytes(-len(data) % 0x200)
    header = optional + struct.unpack_from("<H", data, peo + 20)[0] + 40 * len(sections)
    struct.pack_into("<8sIIII", data, header, b".pad", 0x10, rva, 0x1200, len(data))
    struct.pack_into("<I", data, header + 36, 0x40000040)
    struct.pack_into("<H", data, peo + 6, len(sections) + 1)
    struct.pack_into("<I", data, optional + 56, rva + 0x1000)
    return bytes(data + bytes(range(256)) * 18)


def loader_layout_fault(data):
    """What the Windows loader refuses in a section layout: each section must start where the one
    before ends (VirtualSize, or the raw size when that is 0, rounded up to the section
    alignment), SizeOfImage at the end of the last; None when all is well."""
    peo = struct.unpack_from("<I", data, 0x3C)[0]
    optional = peo + 24
    alignment = struct.unpack_from("<I", data, optional + 32)[0]
    expected = -(-struct.unpack_from("<I", data, optional + 60)[0] // alignment) * alignment
    for name, virtual, address, raw_size, _ in sections_of(data):
        if address != expected:
            return "%s at %#x, the loader expects %#x" % (name, address, expected)
        expected = address + -(-(virtual or raw_size) // alignment) * alignment
    image_size = struct.unpack_from("<I", data, optional + 56)[0]
    return None if image_size == expected else "SizeOfImage %#x, not %#x" % (image_size, expected)


# ---- Running the tools ---------------------------------------------------------------------------


def brand_args(icon):
    args = ["--icon", str(icon), "--version", VERSION]
    for option, (_, text) in TEXTS.items():
        args += [option, text]
    return args


# The Linux tool runs under a 2 GB address-space limit (`ulimit -v 2000000`): hostile inputs of a
# megabyte must be refused, not end the tool with an out-of-memory abort.
ADDRESS_SPACE_LIMIT = 2000000 * 1024


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE_LIMIT, ADDRESS_SPACE_LIMIT))


def run_linux(args):
    done = subprocess.run([str(LINUX_TOOL)] + [str(a) for a in args], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60, preexec_fn=limit_address_space)
    return done.returncode, done.stderr.decode("utf-8", "replace")


def run_windows(c, args, tool_arch=None):
    """A jlaunch-brand.exe under Wine (the case's arch's by default); paths become Z: paths."""
    converted = [bed.winpath(a) if isinstance(a, Path) else a for a in args]
    tool = (tool_arch or c.arch).dir / "jlaunch-brand.exe"
    done = bed.SESSION.run(["wine", str(tool)] + converted, check=False, timeout=120,
                           lang=UTF8_LOCALE)
    return done.returncode, done.stderr.decode("utf-8", "replace")


def tools(c):
    return [("linux", run_linux), ("windows", lambda args: run_windows(c, args))]


def probe(c, exe):
    done = bed.SESSION.run(["wine", str(c.arch.fixture("verprobe", "verprobe.exe")),
                            bed.winpath(exe)], timeout=120)
    report = {"strings": {}, "icons": []}
    for line in done.stdout.decode("latin-1").splitlines():
        word, _, rest = line.strip().partition(" ")
        if word == "string":
            name, _, value = rest.partition(" ")
            report["strings"][name] = None if value == "-" else bytes.fromhex(value).decode()
        elif word == "icon":
            report["icons"].append(tuple(int(v) for v in rest.split()))
        else:
            report.setdefault(word, []).append(rest)
    return report


def manifest_of(data):
    start, end = data.find(b"<?xml"), data.find(b"</assembly>")
    return data[start:end] if start >= 0 and end > start else None


def branded(c):
    """The arch's jlaunch.exe branded by the Linux tool, with the expected icon entries."""
    icon = c.folder / "brand.ico"
    entries = make_icon(icon)
    out = c.folder / "branded.exe"
    code, err = run_linux([c.arch.exe, out] + brand_args(icon))
    if not c.equal((code, err), (0, ""), "Linux tool's exit code and messages"):
        raise RuntimeError("branding failed")
    return out, icon, entries


def launch_app(c, exe, folder_name):
    """Runs `exe` as app.exe beside an INI and the fixture JRE; expects a clean run."""
    app = c.app(bed.settings(), folder=c.folder / folder_name)
    shutil.copy(exe, app)
    bed.make_jre(c.arch, app.parent)
    done = bed.launch(c.arch, app)
    c.expect_clean_run(done, bed.record_of(app.parent))


# ---- Cases ---------------------------------------------------------------------------------------


@bed.case("brand: the Windows API reads back the new version, strings and icons")
def _(c):
    out, _, entries = branded(c)
    report = probe(c, out)
    c.equal(report.get("error"), None, "verprobe errors")
    c.equal(report.get("fileversion"), [VERSION], "file version numbers")
    c.equal(report.get("productversion"), [VERSION], "product version numbers")
    c.equal(report.get("translation"), ["0409 04b0"], "translation")
    expected = {name: text for name, text in TEXTS.values()}
    expected.update({"FileVersion": VERSION, "ProductVersion": VERSION,
                     # Strings not given are kept.
                     "InternalName": "jlaunch", "OriginalFilename": "jlaunch.exe"})
    c.equal(report["strings"], expected, "version strings")
    icons = [(w, h, bits, size, loaded) for w, h, bits, size, _, loaded in report["icons"]]
    c.equal(icons, [entry + (1,) for entry in entries],
            "icon group entries (width, height, bits, bytes, loaded)")
    c.equal(report.get("group"), ["1"], "icon group id")
    checksum = report.get("checksum", ["? ?"])[0].split()
    c.check(checksum[0] == checksum[1] and checksum[0] != "00000000",
            "PE checksum stored %s, computed %s" % tuple(checksum))
    original, result = c.arch.exe.read_bytes(), out.read_bytes()
    c.equal(manifest_of(result), manifest_of(original), "manifest")
    # The stamp, the code and the imports are as they were.
    peo = struct.unpack_from("<I", original, 0x3C)[0]
    c.equal(result[peo + 8:peo + 12], original[peo + 8:peo + 12], "TimeDateStamp")
    table = peo + 24 + struct.unpack_from("<H", original, peo + 20)[0]
    size, offset = struct.unpack_from("<II", original, table + 16)
    c.check(result[offset:offset + size] == original[offset:offset + size], "code section changed")
    dumps = [subprocess.run([c.arch.triple + "-objdump", "-p", str(exe)], check=True,
                            stdout=subprocess.PIPE).stdout.decode() for exe in (c.arch.exe, out)]
    imports = [re.findall(r"DLL Name: .*|\t[0-9a-f]+\t +\d+  \S+", dump) for dump in dumps]
    c.check(imports[0] and imports[0] == imports[1], "imports changed")


@bed.case("brand: the Linux and both Windows tools give the same bytes")
def _(c):
    out, icon, _ = branded(c)
    for tool_arch in bed.ARCHES:
        if not (tool_arch.dir / "jlaunch-brand.exe").exists():
            continue
        # A file name outside the ANSI code page: the tool reads its UTF-16 command line.
        again = c.folder / ("%s-tool-\u30d6\u30e9\u30f3\u30c9.exe" % tool_arch.name)
        code, err = run_windows(c, [c.arch.exe, again] + brand_args(icon), tool_arch)
        c.equal((code, err), (0, ""), "%s tool's exit code and messages" % tool_arch.name)
        if c.check(again.exists(), "no %s under its own name" % again.name):
            c.check(again.read_bytes() == out.read_bytes(),
                    "the Linux and %s tools' outputs differ" % tool_arch.name)
    # Only the version: the icons stay, the other strings too.
    only_version = c.folder / "version-only.exe"
    code, err = run_linux([c.arch.exe, only_version, "--version", "3.0.0.1"])
    report = probe(c, only_version)
    c.equal(report.get("fileversion"), ["3.0.0.1"], "file version numbers")
    c.equal(report["strings"].get("ProductName"), "jlaunch", "ProductName kept")
    c.equal(len(report["icons"]), 3, "icons kept")


@bed.case("brand: the branded copy starts the fixture VM")
def _(c):
    out, _, _ = branded(c)
    launch_app(c, out, "branded")


@bed.case("brand: a signed branded copy verifies, starts, and cannot be branded again")
def _(c):
    if not (shutil.which("osslsigncode") and shutil.which("openssl")):
        c.problems.append("osslsigncode and openssl are needed (scripts/install-deps.sh windows)")
        return
    out, icon, _ = branded(c)
    key, cert, signed = c.folder / "key.pem", c.folder / "cert.pem", c.folder / "signed.exe"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", str(key),
                    "-out", str(cert), "-days", "2", "-subj", "/CN=jlaunch brand test"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["osslsigncode", "sign", "-certs", str(cert), "-key", str(key), "-n",
                    "Branded", "-in", str(out), "-out", str(signed)], check=True,
                   stdout=subprocess.DEVNULL)
    verify = subprocess.run(["osslsigncode", "verify", "-CAfile", str(cert), "-in", str(signed)],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    c.check(verify.returncode == 0, "signature does not verify:\n" + verify.stdout.decode()[-600:])
    launch_app(c, signed, "signed")
    for name, run in tools(c):
        target = c.folder / ("rebrand-%s.exe" % name)
        code, err = run([signed, target, "--icon", icon])
        c.equal(code, 1, "%s tool's exit code on a signed input" % name)
        c.check("brand before signing" in err and err.count("\n") == 1,
                "%s tool's message: %r" % (name, err))
        c.check(not target.exists(), "%s tool wrote an output" % name)


@bed.case("brand: a last section shorter in memory than in the file: the new one follows it")
def _(c):
    source = c.folder / "short-last.exe"
    source.write_bytes(with_short_last_section(c.arch.exe.read_bytes()))
    c.equal(loader_layout_fault(source.read_bytes()), None, "the input's layout")
    icon = c.folder / "brand.ico"
    make_icon(icon)
    out = c.folder / "branded.exe"
    code, err = run_linux([source, out, "--icon", icon, "--version", VERSION])
    if not c.equal((code, err), (0, ""), "Linux tool's exit code and messages"):
        return
    data = out.read_bytes()
    c.equal([s[0] for s in sections_of(data)][-2:], [".pad", ".rsrc"], "the last sections")
    c.equal(loader_layout_fault(data), None, "the branded copy's layout")
    c.equal(probe(c, out).get("fileversion"), [VERSION], "file version numbers")
    launch_app(c, out, "short-last")


@bed.case("brand: the Linux tool out of memory refuses with one line")
def _(c):
    # 256 MB of input under a 64 MB address-space limit: reading it cannot succeed.
    exe, out = c.folder / "huge.exe", c.folder / "huge-out.exe"
    with open(exe, "wb") as f:
        f.write(c.arch.exe.read_bytes())
        f.truncate(256 << 20)
    limit = 64 << 20
    done = subprocess.run([str(LINUX_TOOL), str(exe), str(out), "--version", VERSION],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                          preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
    err = done.stderr.decode("utf-8", "replace")
    c.equal(done.returncode, 1, "exit code")
    c.check(err.startswith("jlaunch-brand: ") and "out of memory" in err and err.count("\n") == 1,
            "message: %r" % err)
    c.check(not out.exists(), "an output was written")


def prepare_input(c, kind):
    """The (exe, icon) pair for a refusal case."""
    icon = c.folder / "good.ico"
    make_icon(icon)
    exe = c.arch.exe
    if kind == "text":
        exe = c.folder / "text.exe"
        exe.write_text("MZ is not enough\n")
    elif kind == "truncated":
        exe = c.folder / "truncated.exe"
        exe.write_bytes(c.arch.exe.read_bytes()[:30000])
    elif kind == "certificate table":
        data = bytearray(c.arch.exe.read_bytes())
        peo = struct.unpack_from("<I", data, 0x3C)[0]
        directories = peo + 24 + (96 if c.arch.name == "win32" else 112)
        struct.pack_into("<II", data, directories + 8 * 4, len(data), 8)
        data += b"\0" * 8
        exe = c.folder / "signed.exe"
        exe.write_bytes(bytes(data))
    elif kind == "cut icon":
        whole = icon.read_bytes()
        icon.write_bytes(whole[:len(whole) - 100])
    elif kind == "bitmap as icon":
        icon.write_bytes(b"BM" + bytes(60))
    elif kind == "repeated name":
        exe = c.folder / "names.exe"
        exe.write_bytes(repeated_name_exe())
    elif kind == "overlapping icon":
        icon.write_bytes(self_overlapping_icon())
    return exe, icon


REFUSALS = [
    ("a text file", "text", [], "not a Windows executable"),
    ("a cut executable", "truncated", [], "cut"),
    ("a certificate table", "certificate table", [], "brand before signing"),
    ("a cut icon", "cut icon", [], "cut icon"),
    ("a bitmap as the icon", "bitmap as icon", [], "not an icon"),
    # A megabyte each, that would ask for many gigabytes if every entry were copied.
    ("one resource name under 131,070 entries", "repeated name", [], "too large"),
    ("65,535 icon images all at offset 0", "overlapping icon", [], "overlap"),
    ("three numbers", None, ["--version", "1.2.3"], "bad version"),
    ("a number past 65535", None, ["--version", "1.2.3.65536"], "bad version"),
    ("letters", None, ["--version", "a.b.c.d"], "bad version"),
    ("five numbers", None, ["--version", "1.2.3.4.5"], "bad version"),
]


@bed.table("brand refuses", REFUSALS)
def _(c, kind, extra, reason):
    exe, icon = prepare_input(c, kind)
    for name, run in tools(c):
        out = c.folder / ("out-%s.exe" % name)
        code, err = run([exe, out, "--icon", icon] + extra)
        c.equal(code, 1, "%s tool's exit code" % name)
        c.check(err.startswith("jlaunch-brand: ") and reason in err and err.count("\n") == 1,
                "%s tool's message: %r" % (name, err))
        c.check(not out.exists() and not list(c.folder.glob("out-%s.exe*" % name)),
                "%s tool left an output" % name)


@bed.table("brand usage error", [("no output named", ["in.exe"]),
                                 ("an unknown option", ["a.exe", "b.exe", "--colour", "red"]),
                                 ("an option without its value", ["a.exe", "b.exe", "--icon"])])
def _(c, args):
    for name, run in tools(c):
        code, err = run(args)
        c.equal(code, 2, "%s tool's exit code" % name)
        c.check(err.startswith("jlaunch-brand: ") and "usage:" in err, "%s: %r" % (name, err))


def main():
    if not LINUX_TOOL.exists():
        sys.exit("missing %s: make build-linux first" % LINUX_TOOL)
    return bed.main_of("wine-brand-tests",
                       [entry for entry in bed.CASES if entry[0].startswith("brand")])



if __name__ == "__main__":
    sys.exit(main())
