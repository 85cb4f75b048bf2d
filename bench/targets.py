#!/usr/bin/env python3
"""Reads the results of a bench run and sets each figure beside its target.

    targets.py <results folder>
"""
import glob
import json
import math
import os
import re
import statistics
import sys

out = sys.argv[1]
rows = []


def add(target, measured, met):
    verdict = "mixed" if met is None else ("met" if met else "**missed**")
    rows.append(f"| {target} | {measured} | {verdict} |")


def md_row_value(path, label):
    """The first number of the row whose first cell starts with `label`."""
    if not os.path.exists(path):
        return None
    for line in open(path):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if cells and cells[0].startswith(label):
            return float(cells[1].replace(",", ""))
    return None


# Launch cost, every JDK measured: the hyperfine medians and the interleaved medians.
for path in sorted(glob.glob(f"{out}/launch-*[0-9].json")):
    feature = re.search(r"launch-(\d+)\.json$", path).group(1)
    hyper = {r["command"]: r["median"] for r in json.load(open(path))["results"]}
    inter_path = path.replace(".json", "-interleaved.json")
    inter = {}
    if os.path.exists(inter_path):
        inter = {n: statistics.median(r["wall"])
                 for n, r in json.load(open(inter_path))["results"].items()}
    count_path = path.replace(".json", "-instructions.json")
    counts = {}
    if os.path.exists(count_path):
        counts = {n: statistics.median(v) for n, v in json.load(open(count_path)).items()}
    xint_path = path.replace(".json", "-instructions-xint.json")
    xint = {}
    if os.path.exists(xint_path):
        xint = {n: statistics.median(v) for n, v in json.load(open(xint_path)).items()}
    for baseline, limit in (("java", 0.98), ("floor", 1.02)):
        for name in ("jlaunch-path", "jlaunch-search"):
            figures, verdicts = [], []
            for label, table in (("hyperfine", hyper), ("interleaved", inter),
                                 ("instructions", counts), ("instructions -Xint", xint)):
                if table:
                    ratio = table[name] / table[baseline]
                    verdicts.append(ratio <= limit)
                    figures.append(f"{ratio:.3f} {label}{'' if ratio <= limit else ' ✗'}")
            # Wall times on a shared machine move by several per cent from run to run: each
            # measure is shown, and only an agreement of all of them is a verdict.
            met = True if all(verdicts) else (False if not any(verdicts) else None)
            add(f"JDK {feature}: {name} / {baseline} ≤ {limit}", ", ".join(figures), met)

ours = md_row_value(f"{out}/native.md", "our code")
if ours is not None:
    add("≤ 300,000 instructions of our own before JNI_CreateJavaVM", f"{ours:,.0f}", ours <= 300000)
heap = md_row_value(f"{out}/native.md", "peak with allocator overhead")
if heap is not None:
    add("≤ 256 KiB heap before the VM", f"{heap / 1024:.1f} KiB", heap <= 256 * 1024)

if os.path.exists(f"{out}/discovery.json"):
    runs = {r["name"]: r for r in json.load(open(f"{out}/discovery.json"))["benchmarks"]}
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    r = runs.get("BM_FindRegisteredJre/1000_median")
    if r:
        ms = r["real_time"] * scale[r["time_unit"]]
        add("1,000 runtimes discovered and chosen in ≤ 5 ms (Linux folders)", f"{ms:.2f} ms", ms <= 5)

    def instructions(n):
        for line in open(f"{out}/discovery-{n}.callgrind"):
            if line.startswith("totals:"):
                return int(line.split()[1])

    def syscalls(n):
        for line in open(f"{out}/discovery-{n}.strace"):
            fields = line.split()
            if fields and fields[-1] == "total":
                return int(fields[3])

    try:
        nlogn = 10000 * math.log2(10000) / (1000 * math.log2(1000))
        ir = instructions(10000) / instructions(1000)
        sc = syscalls(10000) / syscalls(1000)
        t = runs["BM_FindRegisteredJre/10000_median"]["real_time"] / r["real_time"]
        add("growth no worse than n log n (1,000 → 10,000; n log n gives "
            f"×{nlogn:.1f})", f"instructions ×{ir:.1f}, system calls ×{sc:.1f}; wall time ×{t:.1f}",
            ir <= nlogn and sc <= nlogn)
    except (OSError, KeyError, TypeError, ZeroDivisionError):
        pass

wine = f"{out}/wine.md"
if os.path.exists(wine):
    least = md_row_value(wine, "1,000")
    if least is not None:
        for line in open(wine):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if cells and cells[0] == "1,000" and len(cells) >= 5:
                add("1,000 registered runtimes in ≤ 5 ms, Windows registry (under Wine)",
                    f"{float(cells[4]):.0f} ms (difference of minima)", float(cells[4]) <= 5)

footprint = f"{out}/footprint.md"
if os.path.exists(footprint):
    for line in open(footprint):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if cells and cells[0] == "jlaunch-i686.exe" and cells[1].isdigit():
            size = int(cells[1])
            add("jlaunch.exe (i686) ≤ 128 KiB stripped", f"{size / 1024:.1f} KiB", size <= 128 * 1024)
            add("jlaunch.exe (i686) imports only system DLLs", cells[4], cells[4] == "system DLLs only")

splash = f"{out}/splash.md"
launcher_map = md_row_value(splash, "jlaunch")
floor_map = md_row_value(splash, "map_window")
java_map = md_row_value(splash, "java")
if launcher_map and floor_map:
    add("time to splash ≤ 1.3 × the least X program (median, Xvfb)",
        f"{launcher_map:.2f} ms against {floor_map:.2f} ms: {launcher_map / floor_map:.2f}×"
        + (f"; `java -splash:` {java_map:.2f} ms" if java_map else ""),
        launcher_map <= 1.3 * floor_map)

print("| target | measured | |")
print("|---|---|---|")
print("\n".join(rows))
