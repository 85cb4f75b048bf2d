#!/usr/bin/env bash
# The installed-runtime search at 10, 100, 1,000 and 10,000 fixture runtimes (discovery_bench.cpp),
# with a warm file-system cache as on any launch but the first after boot. Writes
# <out>/discovery.json (Google Benchmark's) and <out>/discovery.md.
#
#   discovery.sh <bench build folder> <out folder>
set -euo pipefail

build=$(realpath "$1")
out=$(realpath "$2")
mkdir -p "$out"

JLAUNCH_BENCH_FIXTURES=$build/runtimes "$build/discovery_bench" \
  --benchmark_repetitions="${BENCH_REPETITIONS:-5}" --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/discovery.json" --benchmark_out_format=json >/dev/null

python3 - "$out/discovery.json" >"$out/discovery.md" <<'PY'
import json, math, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

def table(family, title):
    rows = [r for r in runs if r["name"].startswith(family + "/") and r.get("aggregate_name") == "median"]
    print(f"| {title} | runtimes | median ms per run | µs per runtime | × time vs previous | n·log n would give |")
    print("|---|---:|---:|---:|---:|---:|")
    previous = None
    for r in rows:
        n = int(r["name"].split("/")[1].split("_")[0])
        ms = r["real_time"] * scale[r["time_unit"]]
        growth = nlogn = ""
        if previous:
            growth = f"{ms / previous[1]:.1f}"
            nlogn = f"{(n * math.log2(n)) / (previous[0] * math.log2(previous[0])):.1f}"
        print(f"| {family} | {n:,} | {ms:.3f} | {ms * 1000 / n:.2f} | {growth} | {nlogn} |")
        previous = (n, ms)
    print()

table("BM_FindRegisteredJre", "search and choice")
table("BM_SortJreEntries", "sort alone")
PY
cat "$out/discovery.md"
