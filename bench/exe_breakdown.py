#!/usr/bin/env python3
"""Where the bytes of an executable come from: sums the sections that every input file (an object
file or an archive member) contributes in a GNU ld map file, debug sections left out, and prints
the largest as a table.

    exe_breakdown.py <map file> [rows]
"""
import collections
import re
import sys


def contributions(lines):
    sizes = collections.Counter()
    started = False
    for index, line in enumerate(lines):
        if line.startswith("Linker script and memory map"):
            started = True
        if not started:
            continue
        # " .text  0xADDR  0xSIZE  file", or the section name alone with the rest on the next line.
        match = re.match(r"^ (\.\S+)\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if match:
            section, size, source = match.group(1), int(match.group(2), 16), match.group(3)
        else:
            alone = re.match(r"^ (\.\S+)$", line)
            following = lines[index + 1] if index + 1 < len(lines) else ""
            match = re.match(r"^\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$", following)
            if not (alone and match):
                continue
            section, size, source = alone.group(1), int(match.group(1), 16), match.group(2)
        if section.startswith(".debug") or size == 0:
            continue
        sizes[re.sub(r"^.*/", "", source)] += size
    return sizes


def main():
    lines = open(sys.argv[1]).read().split("\n")
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    sizes = contributions(lines)
    print(f"| input (archive member) | bytes |")
    print("|---|---:|")
    for source, size in sizes.most_common(rows):
        print(f"| {source} | {size:,} |")
    print(f"| all {len(sizes)} inputs | {sum(sizes.values()):,} |")


if __name__ == "__main__":
    main()
