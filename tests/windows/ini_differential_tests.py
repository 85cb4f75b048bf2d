#!/usr/bin/env python3
"""The Linux settings reader against GetPrivateProfileStringA: the same settings files are asked
the same (section, key) questions once through iniprobe.exe under Wine and once through
iniprobe_posix (platform::ReadProfileString of the Linux build); every answer must be the same.

The files: the hand-made corpus in tests/fixtures/ini_corpus/, the sample settings files in
examples/, and files generated from a fixed seed (repeated and malformed headers, blanks and
control characters around names and values, quotes, byte-order marks, line ends, zero bytes, long
lines, duplicate keys, keys without "=", comment-like lines, names in other letter cases). With --mutations N, N random mutations of those
files are asked as well (the fuzz run of `make test-hardening`; the seed is printed, --seed
repeats a run).

Where the comparison is not byte for byte (README, "The settings file"):
- a file that starts with a UTF-8 byte-order mark: Windows reads the mark as three characters of
  the first line, Wine skips it and decodes UTF-8. Wine is given the file with the mark replaced
  by three other bytes that are not blanks, which is what Windows sees;
- a UTF-16 file: Windows answers in the ANSI code page (1252 under Wine), Linux in UTF-8. The
  Linux answer is turned into the code page before the comparison, each UTF-16 unit as the probe
  under Wine reports WideCharToMultiByte converts it ("?" where the code page has no equivalent,
  look-alikes such as a space for U+2000);
- a UTF-16 file of odd length: Wine reads a byte past the end; such files are cut to even length.

Usage: ini_differential_tests.py [--arch win32|win64] [--mutations N] [--seed S] [--keep]
"""
import argparse
import random
import shutil
import sys
import time

import wine_tests as bed

NAME = "ini differential: the Linux settings reader against GetPrivateProfileStringA"
CORPUS = bed.ROOT / "tests" / "fixtures" / "ini_corpus"
WORK = bed.BUILD / "ini-differential"
LINUX_PROBE = bed.BUILD / "linux" / "fixtures" / "iniprobe" / "iniprobe_posix"
GENERATED_FILES = 600
GENERATED_SEED = 20261212
BOM_UTF8 = b"\xef\xbb\xbf"

LAUNCHER_NAMES = [
    ("Class Path", "Class Path"),
    ("Java Runtime Environment", "Virtual Machine Parameters"),
    ("Java Runtime Environment", "Main Class"),
    ("Java Runtime Environment", "Minimum Version"),
    ("Java Runtime Environment", "Maximum Version"),
    ("Java Runtime Environment", "Preferred versions"),
    ("Java Runtime Environment", "JRE Path"),
    ("Display", "Splash Screen"),
    ("Display", "Splash Screen Shadow"),
]
# The launcher's questions, and those that the generated files' short names make interesting:
# other letter cases, blanks around the asked name, comment-like and bracketed keys, the lines
# before the first header (an empty section name).
QUERIES = [(s.encode(), k.encode()) for s, k in LAUNCHER_NAMES] + [
    (b"S", b"k"), (b"s", b"K"), (b"S", b"j"), (b"T", b"k"), (b" S\t", b"\x0bk\x1a"),
    (b"S", b";k"), (b"S", b"#k"), (b"S", b"[k"), (b"S", b'"k"'), (b"S]x", b"k"),
    (b"", b"k"), (b"\xc9", b"\xe9"), (b"\xe9", b"\xe9"),
]

# ---- The corpus ---------------------------------------------------------------------------------

# Characters that may stand around names and values: mostly the blanks trimmed on both sides, else
# any other control character or one that looks like a blank, none of which is trimmed.
TRIMMED_EDGES = ["", "", "", " ", "\t", "\x0b", "\x0c", "\x1a", "  \t", "\x1a\x0c \x0b"]
KEPT_EDGES = [chr(c) for c in range(0x20) if chr(c) not in "\t\n\x0b\x0c\r\x1a"] + [
    "\x7f", "\x81", "\x85", "\xa0", "\xad"]


def edge(rng):
    return pick(rng, TRIMMED_EDGES) if rng.randrange(5) else pick(rng, KEPT_EDGES)


LINE_ENDS = ["\n", "\r\n", "\r", "\n\r", "\r\r\n"]
# Names: mostly those asked for, in their own or another letter case, so that most files answer.
SECTIONS = ["S"] * 6 + ["s", "T", "S]x", "CLASS PATH", "display", "\xc9", "\xe9", ""]
KEYS = ["k"] * 6 + ["K", "j", ";k", "#k", "[k", '"k"', "\xe9", ""]
LAUNCHER_KEYS = {}
for _section, _key in LAUNCHER_NAMES:
    LAUNCHER_KEYS.setdefault(_section, []).append(_key)
VALUES = ["v", "a b", "a=b", "", '"q"', "'q'", '"q\'', "'q\"", '"', "'", '""', '"""', '" q "',
          "x\x00y", "\x00", '"x\x00"', "C:\\jre", "caf\xe9", "1.8;17", "-Dx=\"a b\""]
# Characters of UTF-16 files: some that code page 1252 has, some it shows as a look-alike (a
# blank, an ASCII letter), some it has no equivalent for, half surrogates among them.
WIDE_CHARS = ["\xe9", "\xc9", "\xa0", "\u20ac", "\u0152", "\xdf", "\u2000", "\u3000", "\uff21",
              "\u212a", "\u0130", "\u4e2d", "\U0001F600", "\ud800", "\udc00", "\ufeff", "\u0085",
              "\u2028"]


def pick(rng, items):
    return items[rng.randrange(len(items))]


def header_line(rng, name):
    """A section header, well formed or not."""
    left, right = edge(rng), edge(rng)
    form = rng.randrange(10)
    if form == 0:
        return "[" + left + name  # no "]": not a header
    if form == 1:
        return "[" + name + "]" + pick(rng, ["junk", " ; note", "]", "x]", "\x01"])
    if form == 2:
        return edge(rng) + "[" + name + "]" + edge(rng)
    return "[" + left + name + right + "]"


def key_line(rng, section):
    launcher_keys = LAUNCHER_KEYS.get(section, [])
    key = pick(rng, launcher_keys) if launcher_keys and rng.randrange(4) else pick(rng, KEYS)
    if rng.randrange(4) == 0:
        key = "".join(c.swapcase() if rng.randrange(2) else c for c in key)
    around = [edge(rng) for _ in range(4)]
    form = rng.randrange(12)
    if form == 0:
        return around[0] + key + around[1]  # a key without "="
    value = pick(rng, VALUES)
    if rng.randrange(20) == 0:
        value = "v" * rng.choice([255, 256, 4096, 70000])
    return around[0] + key + around[1] + "=" + around[2] + value + around[3]


def encode(rng, text):
    """The text in one of the encodings a settings file is found in."""
    form = rng.randrange(10)
    if form == 0:
        return BOM_UTF8 + text.encode("latin-1")
    if form in (1, 2):
        wide = "".join(pick(rng, WIDE_CHARS) if rng.randrange(30) == 0 else c for c in text)
        codec = "utf-16-le" if form == 1 else "utf-16-be"
        bom = b"\xff\xfe" if form == 1 else b"\xfe\xff"
        return bom + wide.encode(codec, "surrogatepass")
    if form == 3:
        return text.encode("utf-16-le")  # no mark: read as 8-bit text with zero bytes
    return text.encode("latin-1")


def generated_file(rng):
    lines = []
    for _ in range(rng.randrange(1, 5)):
        section = pick(rng, SECTIONS) if rng.randrange(3) else pick(rng, list(LAUNCHER_KEYS))
        if rng.randrange(8) != 0:
            lines.append(header_line(rng, section))
        for _ in range(rng.randrange(6)):
            form = rng.randrange(10)
            if form == 0:
                lines.append(edge(rng))
            elif form == 1:
                lines.append(pick(rng, ["; comment", "# note", "REM x", "[", "]", "=", "=v"]))
            else:
                lines.append(key_line(rng, section))
    end = pick(rng, LINE_ENDS)
    text = "".join(line + (end if rng.randrange(6) else pick(rng, LINE_ENDS)) for line in lines)
    if rng.randrange(5) == 0:
        text = text.rstrip("\r\n")  # no line end after the last line
    return encode(rng, text)


# Pieces a mutation inserts: the bytes that have a meaning to the reader.
MUTATION_PIECES = [b"[", b"]", b"=", b"\n", b"\r", b"\r\n", b"\x00", b'"', b"'", b" ", b"\t",
                   b"\x0b", b"\x0c", b"\x1a", b";", b"[S]\n", b"k=v\n", b"\xff\xfe", b"\xfe\xff",
                   BOM_UTF8, b"\xa0", b"\x85"]


def mutate(rng, data):
    data = bytearray(data)
    for _ in range(rng.randrange(1, 6)):
        at = rng.randrange(len(data) + 1)
        form = rng.randrange(6)
        if form == 0 and data:
            data[min(at, len(data) - 1)] = rng.randrange(256)
        elif form == 1:
            data[at:at] = pick(rng, MUTATION_PIECES)
        elif form == 2:
            del data[at:at + rng.randrange(1, 8)]
        elif form == 3:
            data[at:at] = data[rng.randrange(len(data) + 1):][:rng.randrange(1, 40)]
        elif form == 4 and data:
            # In a UTF-16 file a piece of two bytes keeps the characters after it in step.
            data[at:at] = pick(rng, [b"[\x00", b"]\x00", b"=\x00", b"\n\x00", b"\x00\n",
                                     b"\x1a\x00", b"\x00\x00", b'"\x00', b" \x00"])
        else:
            data[:0] = pick(rng, [BOM_UTF8, b"\xff\xfe", b"\xfe\xff", b"", b"\n"])
    return bytes(data)


def wine_view(data):
    """The bytes that make Wine see what Windows sees (see the module's notes)."""
    if data.startswith(BOM_UTF8):
        return b"\x01\x01\x01" + data[3:]
    return data


def is_wide(data):
    return data[:2] in (b"\xff\xfe", b"\xfe\xff")


def fixed_length(data):
    return data[:-1] if is_wide(data) and len(data) % 2 else data


# ---- Comparison ---------------------------------------------------------------------------------


def read_code_page(path):
    """The ANSI bytes of each UTF-16 unit, as iniprobe.exe wrote them."""
    return [bytes.fromhex(line) for line in path.read_text().splitlines()]


def as_code_page(utf8, code_page):
    """A Linux answer from a UTF-16 file as Windows gives it in the ANSI code page."""
    wide = utf8.decode("utf-8").encode("utf-16-le")
    return b"".join(code_page[int.from_bytes(wide[i:i + 2], "little")]
                    for i in range(0, len(wide), 2))


def parse_answers(text, count, who):
    lines = text.decode("ascii").splitlines()
    if len(lines) != count:
        raise RuntimeError("%s gave %d answers for %d questions" % (who, len(lines), count))
    answers = []
    for line in lines:
        returned, _, hexed = line.partition(":")
        answers.append((int(returned), bytes.fromhex(hexed)))
    return answers


def write_queries(path, files, name_of, code_page=None, contents=None):
    """The query file of a probe. Given the contents (the Linux side), the names asked of a UTF-16
    file are in UTF-8, as the Linux launcher has text; elsewhere they are the same bytes."""
    lines = ["C " + code_page] if code_page else []
    for file in files:
        lines.append("F " + name_of(file))
        wide = contents is not None and is_wide(contents[file])
        for names in QUERIES:
            if wide:
                names = [name.decode("cp1252").encode("utf-8") for name in names]
            lines.append("Q %s %s" % (names[0].hex() or "-", names[1].hex() or "-"))
    path.write_text("\n".join(lines) + "\n")


def show(data, limit=240):
    text = repr(data[:limit])
    return text + (" ... (%d bytes)" % len(data) if len(data) > limit else "")


def compare(files, contents, wine, linux, code_page):
    """Every differing answer, as (file, query, Wine's answer, Linux's answer)."""
    differences = []
    index = 0
    for file in files:
        wide = is_wide(contents[file])
        for query in QUERIES:
            (wine_count, wine_bytes), (linux_count, linux_bytes) = wine[index], linux[index]
            index += 1
            if linux_count != len(linux_bytes) or wine_count != len(wine_bytes):
                differences.append((file, query, wine[index - 1], linux[index - 1]))
                continue
            expected = as_code_page(linux_bytes, code_page) if wide else linux_bytes
            if expected != wine_bytes:
                differences.append((file, query, wine[index - 1], linux[index - 1]))
    return differences


# ---- The run ------------------------------------------------------------------------------------


def build_files(args):
    """The corpus files (and mutations) written to the work folder; returns names and contents."""
    contents = {}
    for path in sorted(CORPUS.glob("*.ini")):
        contents["corpus-" + path.name] = path.read_bytes()
    for path in sorted((bed.ROOT / "examples").glob("*.ini")):
        contents["example-" + path.name] = path.read_bytes()
    rng = random.Random(GENERATED_SEED)
    for number in range(GENERATED_FILES):
        contents["generated-%04d.ini" % number] = generated_file(rng)
    if args.mutations:
        rng = random.Random(args.seed)
        bases = list(contents.values())
        for number in range(args.mutations):
            contents["mutation-%05d.ini" % number] = mutate(rng, pick(rng, bases))
    contents = {name: fixed_length(data) for name, data in contents.items()}
    shutil.rmtree(WORK, ignore_errors=True)
    (WORK / "linux").mkdir(parents=True)
    (WORK / "wine").mkdir()
    for name, data in contents.items():
        (WORK / "linux" / name).write_bytes(data)
        (WORK / "wine" / name).write_bytes(wine_view(data))
    return list(contents), contents


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--arch", choices=[a.name for a in bed.ARCHES])
    parser.add_argument("--mutations", type=int, default=0, help="random mutations to add")
    parser.add_argument("--seed", type=int, default=None, help="seed of the mutations")
    parser.add_argument("--keep", action="store_true", help="keep the files of a passing run")
    parser.add_argument("--filter", help="run only when this text is in \"%s\"" % NAME)
    args = parser.parse_args()
    if args.filter and args.filter not in NAME:
        return 0
    if args.seed is None:
        args.seed = int(time.time())
    arches = [a for a in bed.ARCHES if not args.arch or a.name == args.arch]
    if not LINUX_PROBE.exists():
        sys.exit("ini_differential_tests: build the Linux tests first (make build-linux)")

    started = time.monotonic()
    files, contents = build_files(args)
    write_queries(WORK / "linux-queries.txt", files, lambda f: str(WORK / "linux" / f),
                  contents=contents)
    write_queries(WORK / "wine-queries.txt", files, lambda f: bed.winpath(WORK / "wine" / f),
                  bed.winpath(WORK / "code-page.txt"))
    count = len(files) * len(QUERIES)
    linux_run = bed.subprocess.run([str(LINUX_PROBE), str(WORK / "linux-queries.txt")],
                                   stdout=bed.subprocess.PIPE, check=True)
    linux = parse_answers(linux_run.stdout, count, "iniprobe_posix")

    failed = False
    with bed.WineSession() as session:
        for arch in arches:
            probe = arch.fixture("iniprobe", "iniprobe.exe")
            done = session.run(["wine", str(probe), bed.winpath(WORK / "wine-queries.txt")],
                               check=False, timeout=600)
            if done.returncode != 0:
                print("%s: iniprobe.exe failed (%d): %s" % (arch.name, done.returncode,
                                                           done.stderr.decode(errors="replace")))
                failed = True
                continue
            wine = parse_answers(done.stdout, count, arch.name + " iniprobe.exe")
            code_page = read_code_page(WORK / "code-page.txt")
            differences = compare(files, contents, wine, linux, code_page)
            valued = sum(1 for _, value in wine if value)
            print("%s: %d files, %d questions (%d answered with a value), %d different answers%s"
                  % (arch.name, len(files), count, valued, len(differences),
                " (mutation seed %d)" % args.seed if args.mutations else ""))
            for file, (section, key), wine_answer, linux_answer in differences[:20]:
                print("  %s [%r] %r\n    file:  %s\n    Wine:  %d %r\n    Linux: %d %r" % (
                    WORK / "linux" / file, section, key, show(contents[file]), wine_answer[0],
                    wine_answer[1][:200], linux_answer[0], linux_answer[1][:200]))
            failed = failed or bool(differences)
    print("ini differential: %.1f s" % (time.monotonic() - started))
    if not failed and not args.keep:
        shutil.rmtree(WORK, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
