#!/usr/bin/env python3
"""`make dist`: the release archive build/dist/jlaunch-<version>.zip, the same bytes from the same
commit wherever it is built.

It lays out windows/x86/ and windows/x64/ (every flavour and both tools), linux/x86_64/ (the
launcher and both tools, stripped), the sample settings file, the README and SHA256SUMS, then zips
them with sorted entries, one fixed time stamp and fixed permissions. The executables themselves
carry no time stamp and no build path (see cmake/reproducible.cmake).

Usage: dist.py <version> <output zip> <linux build> <win32 build> <win64 build>
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
# 1980-01-01, the earliest time a zip entry can hold: no clock reaches the archive.
FIXED_TIME = (1980, 1, 1, 0, 0, 0)
WINDOWS_FILES = ["jlaunch.exe", "jlaunch-console.exe", "jlaunch-utf8.exe",
                 "jlaunch-console-utf8.exe", "jlaunch-check.exe", "jlaunch-brand.exe"]
LINUX_FILES = ["jlaunch", "jlaunch-check", "jlaunch-brand"]


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__.strip().splitlines()[-1])
    version, output, linux, win32, win64 = sys.argv[1:]
    top = "jlaunch-%s" % version
    with tempfile.TemporaryDirectory() as temp:
        stage = Path(temp) / top
        layout = [("windows/x86", Path(win32), WINDOWS_FILES),
                  ("windows/x64", Path(win64), WINDOWS_FILES),
                  ("linux/x86_64", Path(linux), LINUX_FILES)]
        for folder, build, names in layout:
            (stage / folder).mkdir(parents=True)
            for name in names:
                source = build / name
                if not source.is_file():
                    sys.exit("dist: %s is missing; run `make build` first" % source)
                target = stage / folder / name
                shutil.copyfile(source, target)
                if folder.startswith("linux"):
                    subprocess.run(["strip", "--strip-all", str(target)], check=True)
        shutil.copyfile(ROOT / "examples" / "MyApp.ini", stage / "MyApp.ini")
        shutil.copyfile(ROOT / "README.md", stage / "README.md")

        files = sorted(p.relative_to(stage).as_posix() for p in stage.rglob("*") if p.is_file())
        sums = "".join("%s  %s\n" % (hashlib.sha256((stage / f).read_bytes()).hexdigest(), f)
                       for f in files)
        (stage / "SHA256SUMS").write_text(sums)
        files.append("SHA256SUMS")

        Path(output).parent.mkdir(parents=True, exist_ok=True)
        partial = output + ".part"
        with zipfile.ZipFile(partial, "w") as archive:
            for name in sorted(files):
                path = stage / name
                entry = zipfile.ZipInfo("%s/%s" % (top, name), date_time=FIXED_TIME)
                executable = name.endswith(".exe") or name.startswith("linux/")
                entry.external_attr = ((0o100755 if executable else 0o100644) << 16)
                entry.create_system = 3  # Unix, so that the permissions above are read
                entry.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(entry, path.read_bytes(), compresslevel=9)
        os.replace(partial, output)
    print("dist: %s" % output)


if __name__ == "__main__":
    main()
