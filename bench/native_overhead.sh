#!/usr/bin/env bash
# What the launcher does natively before any VM exists, measured under valgrind against a JVM
# library (build/bench/stop-jre, from stop_at_create.c) that ends the process the moment
# JNI_CreateJavaVM is called. The launch is an ordinary one: settings beside the executable with an
# explicit "JRE Path", no splash, no arguments.
#   - instructions (callgrind): from main() to the call, everything our code runs including the
#     library functions it calls; the process total and the dynamic loader's start-up apart.
#   - peak heap (massif, exact peak): the most heap in use at any time up to the call.
# Writes <out>/native.md and keeps the raw valgrind files in <out>/.
#
#   native_overhead.sh <jlaunch> <bench build folder> <out folder>
set -euo pipefail

jlaunch=$(realpath "$1")
build=$(realpath "$2")
out=$(realpath "$3")
work=$build/native
rm -rf "$work"
mkdir -p "$work" "$out"
cp "$jlaunch" "$work/app"
printf '[Class Path]\nClass Path=%s\n[Java Runtime Environment]\nMain Class=Main\nJRE Path=%s\n' \
  "$work/app.jar" "$build/stop-jre" >"$work/app.ini"

# The stop library exits with 0; anything else means the launch failed before reaching the VM.
(cd "$work" && valgrind -q --tool=callgrind --callgrind-out-file="$out/callgrind.out" ./app)
(cd "$work" && valgrind -q --tool=massif --peak-inaccuracy=0.0 --massif-out-file="$out/massif.out" \
  ./app)

callgrind_annotate --inclusive=yes --threshold=100 "$out/callgrind.out" >"$out/callgrind.txt"
# For scale: the bare JNI harness, from its start to the same call.
valgrind -q --tool=callgrind --callgrind-out-file="$out/callgrind-floor.out" \
  "$build/jni_floor" "$build/stop-jre/lib/server/libjvm.so" "$work/app.jar" Main
floor_total=$(sed -n 's/^totals: //p' "$out/callgrind-floor.out")

python3 - "$out/callgrind.txt" "$out/massif.out" "$floor_total" >"$out/native.md" <<'PY'
import re, sys

inclusive = {}
total = 0
for line in open(sys.argv[1]):
    m = re.match(r"\s*([\d,]+) \([\s\d.]+%\)\s+(.*)$", line)
    if not m:
        continue
    cost = int(m.group(1).replace(",", ""))
    name = m.group(2)
    if name.startswith("PROGRAM TOTALS"):
        total = cost
        continue
    # "file:function [object]" with the file left out when unknown.
    function = re.sub(r"\s+\[[^\]]*\]$", "", name)
    function = function.split(":", 1)[1] if re.match(r"^[^:(]*\.\w+:", function) else function
    inclusive[function] = max(inclusive.get(function, 0), cost)

def cost(name):
    return inclusive.get(name, 0)

main = cost("main")
loader = cost("_dl_start")
print("| instructions (Ir) | count |")
print("|---|---:|")
print(f"| our code: main() up to JNI_CreateJavaVM | {main:,} |")
for stage in ["CJavaLauncher::StartUp()", "CJavaLauncher::ParseCommandLine()",
              "CJavaLauncher::ShowSplash()", "CJavaLauncher::ReadSettings()",
              "CJavaLauncher::LocateJre()", "CJavaLauncher::LoadJvmLibrary()",
              "CJavaLauncher::CreateVM()"]:
    if stage in inclusive:
        print(f"| &nbsp;&nbsp;{stage} | {cost(stage):,} |")
for detail in ["_dl_runtime_resolve_xsave", "setlocale"]:
    if detail in inclusive:
        print(f"| &nbsp;&nbsp;of which {detail} (library code) | {cost(detail):,} |")
print(f"| dynamic loader start-up before main (_dl_start) | {loader:,} |")
print(f"| whole process up to the call | {total:,} |")
print(f"| for scale: jni_floor, whole process up to the call | {int(sys.argv[3]):,} |")

# Massif: the exact peak of heap bytes in use, with the allocator's own overhead apart.
peak = (0, 0)
snapshot = {}
for line in open(sys.argv[2]):
    key, _, value = line.strip().partition("=")
    if key in ("mem_heap_B", "mem_heap_extra_B"):
        snapshot[key] = int(value)
        if len(snapshot) == 2:
            here = (snapshot["mem_heap_B"], snapshot["mem_heap_extra_B"])
            if sum(here) > sum(peak):
                peak = here
            snapshot = {}
# In the peak's allocation tree, what the shared libraries' initialisers allocated before main:
# libstdc++'s reserve for exceptions thrown when memory has run out.
before_main = 0
in_peak = False
for line in open(sys.argv[2]):
    if line.startswith("heap_tree="):
        in_peak = line.strip() == "heap_tree=peak"
    elif in_peak and "_dl_init" in line:
        before_main = max(before_main, int(line.split()[1]))
print()
print("| heap before the VM (massif) | bytes | KiB |")
print("|---|---:|---:|")
print(f"| peak in use (requested) | {peak[0]:,} | {peak[0] / 1024:.1f} |")
print(f"| peak with allocator overhead | {sum(peak):,} | {sum(peak) / 1024:.1f} |")
print(f"| of the peak, allocated before main by library initialisers | {before_main:,} | {before_main / 1024:.1f} |")
PY
cat "$out/native.md"
