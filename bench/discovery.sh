#!/usr/bin/env bash
# The installed-runtime search at 10, 100, 1,000 and 10,000 fixture runtimes (discovery_bench.cpp),
# with a warm file-system cache as on any launch but the first after boot. Besides the times, one
# search at each size is counted: its instructions in user space (callgrind) and its system calls
# (strace), which do not depend on the load of the machine. Writes <out>/discovery.json (Google
# Benchmark's) and <out>/discovery.md.
#
#   discovery.sh <bench build folder> <out folder>
# Environment: JLAUNCH_BENCH_FIXTURES, where the fixture runtimes are made (default
# /tmp/jlaunch-bench-runtimes, as deep as /usr/lib/jvm); BENCH_REPETITIONS (5).
set -euo pipefail

build=$(realpath "$1")
out=$(realpath "$2")
mkdir -p "$out"
sizes="10 100 1000 10000"

for n in $sizes; do
  # The first run makes the fixture; the counted ones find it ready.
  "$build/discovery_bench" --once "$n" >/dev/null
  valgrind -q --tool=callgrind --callgrind-out-file="$out/discovery-$n.callgrind" \
    --toggle-collect='CJavaLauncher::FindRegisteredJre*' "$build/discovery_bench" --once "$n" >/dev/null
  strace -f -c -o "$out/discovery-$n.strace" "$build/discovery_bench" --once "$n" >/dev/null
done

"$build/discovery_bench" \
  --benchmark_repetitions="${BENCH_REPETITIONS:-5}" --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/discovery.json" --benchmark_out_format=json >/dev/null 2>&1

python3 - "$out" $sizes >"$out/discovery.md" <<'PY'
import json, math, re, sys
out, sizes = sys.argv[1], [int(n) for n in sys.argv[2:]]
runs = json.load(open(f"{out}/discovery.json"))["benchmarks"]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

def median_ms(family, n):
    for r in runs:
        if r["name"] == f"{family}/{n}_median":
            return r["real_time"] * scale[r["time_unit"]]
    return float("nan")

def instructions(n):
    for line in open(f"{out}/discovery-{n}.callgrind"):
        if line.startswith("summary:") or line.startswith("totals:"):
            return int(line.split()[1])
    return 0

def syscalls(n):
    for line in open(f"{out}/discovery-{n}.strace"):
        fields = line.split()
        if fields and fields[-1] == "total":
            return int(fields[3])
    return 0

def growth(values, n, previous):
    if previous is None:
        return ""
    return f"{values[n] / values[previous]:.1f}"

print("Search and choice (FindRegisteredJre), warm cache, median of the repetitions; the growth")
print("columns give the factor from the size before, against the n·log n factor.\n")
print("| runtimes | ms per search | µs per runtime | × time | instructions (user) | × instr. | syscalls | × syscalls | n·log n × |")
print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
ms = {n: median_ms("BM_FindRegisteredJre", n) for n in sizes}
ir = {n: instructions(n) for n in sizes}
sc = {n: syscalls(n) for n in sizes}
previous = None
for n in sizes:
    nlogn = "" if previous is None else f"{n * math.log2(n) / (previous * math.log2(previous)):.1f}"
    print(f"| {n:,} | {ms[n]:.3f} | {ms[n] * 1000 / n:.2f} | {growth(ms, n, previous)} "
          f"| {ir[n]:,} | {growth(ir, n, previous)} | {sc[n]:,} | {growth(sc, n, previous)} | {nlogn} |")
    previous = n

print("\nThe candidates' sort alone (SortJreEntries):\n")
print("| entries | µs per sort | × time | n·log n × |")
print("|---:|---:|---:|---:|")
sort = {n: median_ms("BM_SortJreEntries", n) * 1000 for n in sizes}
previous = None
for n in sizes:
    nlogn = "" if previous is None else f"{n * math.log2(n) / (previous * math.log2(previous)):.1f}"
    print(f"| {n:,} | {sort[n]:.1f} | {growth(sort, n, previous)} | {nlogn} |")
    previous = n
PY
cat "$out/discovery.md"
