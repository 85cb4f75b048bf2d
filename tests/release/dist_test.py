#!/usr/bin/env python3
"""The release archive of `make dist`: what it holds, that its SHA256SUMS verifies, that the
binaries carry no build path, no time stamp and (Linux) no symbols, and that a copy of the same
tree built in another folder gives the same bytes.

Usage: dist_test.py build/dist/jlaunch-<version>.zip
"""
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SECOND = ROOT / "build" / "dist-second"
WINDOWS = ["jlaunch.exe", "jlaunch-console.exe", "jlaunch-utf8.exe", "jlaunch-console-utf8.exe",
           "jlaunch-check.exe", "jlaunch-brand.exe"]
LINUX = ["jlaunch", "jlaunch-check", "jlaunch-brand"]
# Every key of the settings file, each of which the sample explains.
KEYS = ["Class Path", "Main Class", "Virtual Machine Parameters", "Minimum Version",
        "Maximum Version", "Preferred versions", "JRE Path", "Splash Screen",
        "Splash Screen Shadow", "Splash Screen Wait"]

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def expected_names(top):
    names = ["%s/windows/%s/%s" % (top, arch, name) for arch in ("x86", "x64") for name in WINDOWS]
    names += ["%s/linux/x86_64/%s" % (top, name) for name in LINUX]
    names += ["%s/%s" % (top, name) for name in ("MyApp.ini", "README.md", "SHA256SUMS")]
    return sorted(names)


def pe_time_stamp(data):
    header = struct.unpack_from("<I", data, 0x3C)[0]
    return struct.unpack_from("<I", data, header + 8)[0]


def check_contents(archive_path):
    with zipfile.ZipFile(archive_path) as archive:
        infos = archive.infolist()
        names = [info.filename for info in infos]
        top = names[0].split("/")[0]
        check(top == archive_path.stem, "one top folder named after the archive: %s" % top)
        check(names == expected_names(top), "every flavour, both tools, sample, README, sums")
        check(names == sorted(names), "entries in sorted order")
        check({info.date_time for info in infos} == {(1980, 1, 1, 0, 0, 0)},
              "one fixed time stamp on every entry")
        with tempfile.TemporaryDirectory() as temp:
            archive.extractall(temp)
            folder = Path(temp) / top
            verify = subprocess.run(["sha256sum", "--check", "--strict", "SHA256SUMS"], cwd=folder,
                                    capture_output=True, text=True)
            check(verify.returncode == 0, "SHA256SUMS verifies (%d files)" % len(verify.stdout.splitlines()))
            listed = sorted(line.split("  ", 1)[1] for line in
                            (folder / "SHA256SUMS").read_text().splitlines())
            check(listed == sorted(n[len(top) + 1:] for n in names if not n.endswith("SHA256SUMS")),
                  "SHA256SUMS covers every other file")
            build_path = str(ROOT).encode()
            for name in names:
                data = (Path(temp) / name).read_bytes()
                if "/windows/" in name or "/linux/" in name:
                    check(build_path not in data, "no build path in " + name)
                if name.endswith(".exe"):
                    check(pe_time_stamp(data) == 0, "no link time in " + name)
            for name in LINUX:
                sections = subprocess.run(["readelf", "-S", str(folder / "linux/x86_64" / name)],
                                          capture_output=True, text=True).stdout
                check(".symtab" not in sections and ".debug" not in sections,
                      "linux/x86_64/%s stripped" % name)
            sample = (folder / "MyApp.ini").read_text()
            check(all(key + "=" in sample for key in KEYS), "the sample names every key")
            check((folder / "README.md").read_bytes() == (ROOT / "README.md").read_bytes(),
                  "the README as in the tree")


def check_reproducible(archive_path):
    """The tree as it stands (tracked and new files) copied to another folder and built there."""
    shutil.rmtree(SECOND, ignore_errors=True)
    copy = SECOND / "jlaunch"
    files = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                           cwd=ROOT, capture_output=True, check=True).stdout.split(b"\0")
    for name in filter(None, files):
        source = ROOT / os.fsdecode(name)
        if source.is_file():
            target = copy / os.fsdecode(name)
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source, target)
    built = subprocess.run(["make", "-C", str(copy), "dist"], capture_output=True, text=True)
    if built.returncode != 0:
        print(built.stdout[-3000:], built.stderr[-3000:])
    check(built.returncode == 0, "make dist in a second folder")
    second = copy / "build" / "dist" / archive_path.name
    same = second.is_file() and second.read_bytes() == archive_path.read_bytes()
    if not same and second.is_file():
        with zipfile.ZipFile(archive_path) as a, zipfile.ZipFile(second) as b:
            for info in a.infolist():
                if a.read(info) != b.read(info.filename):
                    print("     differs: " + info.filename)
    check(same, "the same bytes from another folder (sha256 %s)"
          % hashlib.sha256(archive_path.read_bytes()).hexdigest()[:16])
    if same:
        shutil.rmtree(SECOND, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    archive_path = Path(sys.argv[1]).resolve()
    check_contents(archive_path)
    check_reproducible(archive_path)
    total = len(failures)
    print("dist: %d failed" % total if total else "dist: all checks passed")
    return 1 if total else 0


if __name__ == "__main__":
    sys.exit(main())
