#!/usr/bin/env bash
# Launch cost on a real JVM: one hyperfine run over the same tiny application (bench/app/Main.java,
# whose main returns at once) started five ways on the same runtime:
#   jlaunch-path    jlaunch, settings with an explicit "JRE Path"
#   jlaunch-search  jlaunch, no "JRE Path": the installed-runtime search picks the same runtime
#   java            the JDK's own `java -cp app.jar Main`
#   wrapper         a `#!/bin/sh` script that does `exec java -cp app.jar Main`
#   floor           bench/jni_floor.c: JNI_CreateJavaVM, FindClass, CallStaticVoidMethod, DestroyJavaVM
# Then the same commands interleaved round by round (interleave.py), and their instructions counted
# under callgrind, which no load of the machine changes. Writes
# <out>/launch-<feature>.json (hyperfine's export) and <out>/launch-<feature>.md (medians and
# ratios), <feature> being the runtime's feature release (17, 25, ...).
#
#   launch_cost.sh <jlaunch> <bench build folder> <out folder>
# Environment: BENCH_JDK (default: the OpenJDK 17 in /usr/lib/jvm), BENCH_RUNS (40), BENCH_WARMUP
# (5), BENCH_ROUNDS (100), BENCH_CALLGRIND_REPS (3), BENCH_XINT_REPS (2).
set -euo pipefail

jlaunch=$(realpath "$1")
build=$(realpath "$2")
out=$(realpath "$3")
jdk=${BENCH_JDK:-/usr/lib/jvm/java-17-openjdk-amd64}
runs=${BENCH_RUNS:-40}
warmup=${BENCH_WARMUP:-5}
here=$(dirname "$(realpath "$0")")

libjvm=$jdk/lib/server/libjvm.so
version=$(sed -n 's/^JAVA_VERSION="\(.*\)"$/\1/p' "$jdk/release")
feature=${version%%.*}
work=$build/launch-$feature
rm -rf "$work"
mkdir -p "$work/classes" "$out"

# The application, compiled and packed by the same JDK that runs it.
"$jdk/bin/javac" -d "$work/classes" "$here/app/Main.java"
"$jdk/bin/jar" cf "$work/app.jar" -C "$work/classes" .

# Two installs of the launcher, each beside its own settings file.
mkdir -p "$work/path" "$work/search"
cp "$jlaunch" "$work/path/app"
cp "$jlaunch" "$work/search/app"
printf '[Class Path]\nClass Path=%s\n[Java Runtime Environment]\nMain Class=Main\nJRE Path=%s\n' \
  "$work/app.jar" "$jdk" >"$work/path/app.ini"
# The bounds admit only this runtime's feature release, so the search ends on the same runtime.
printf '[Class Path]\nClass Path=%s\n[Java Runtime Environment]\nMain Class=Main\nMinimum Version=%s\nMaximum Version=%s\n' \
  "$work/app.jar" "$feature" "$feature" >"$work/search/app.ini"

printf '#!/bin/sh\nexec %s -cp %s Main "$@"\n' "$jdk/bin/java" "$work/app.jar" >"$work/wrapper.sh"
chmod +x "$work/wrapper.sh"

# Every way must work before any is timed.
"$work/path/app"
"$work/search/app"
"$jdk/bin/java" -cp "$work/app.jar" Main
"$work/wrapper.sh"
"$build/jni_floor" "$libjvm" "$work/app.jar" Main

# The search must end on the runtime that the others use.
chosen=$(strace -f -e trace=openat -o /dev/stdout "$work/search/app" 2>/dev/null |
  sed -n 's/.*openat([^"]*"\([^"]*libjvm\.so\)".*= [0-9].*/\1/p' | head -1)
if [[ $(realpath "$chosen") != $(realpath "$libjvm") ]]; then
  echo "launch_cost: the search chose $chosen, not $libjvm" >&2
  exit 1
fi

hyperfine -N --warmup "$warmup" --runs "$runs" --export-json "$out/launch-$feature.json" \
  -n jlaunch-path "$work/path/app" \
  -n jlaunch-search "$work/search/app" \
  -n java "$jdk/bin/java -cp $work/app.jar Main" \
  -n wrapper "$work/wrapper.sh" \
  -n floor "$build/jni_floor $libjvm $work/app.jar Main"

python3 - "$out/launch-$feature.json" "$version" "$runs" "$warmup" >"$out/launch-$feature.md" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
median = {name: r["median"] * 1000 for name, r in results.items()}
print(f"Runtime {sys.argv[2]}; {sys.argv[3]} runs each after {sys.argv[4]} warm-up runs.\n")
print("| command | median ms | mean ± σ ms | user+sys ms | / java | / floor |")
print("|---|---:|---:|---:|---:|---:|")
for name, r in results.items():
    print(f"| {name} | {median[name]:.1f} | {r['mean']*1000:.1f} ± {r['stddev']*1000:.1f} "
          f"| {(r['user'] + r['system'])*1000:.1f} "
          f"| {median[name] / median['java']:.3f} | {median[name] / median['floor']:.3f} |")
PY
# The same five, interleaved round by round, so that the load of a shared machine weighs on each
# alike; the ratios of this table are the steadier ones.
rounds=${BENCH_ROUNDS:-100}
{
  echo
  echo "Interleaved: $rounds rounds after 3 warm-up rounds, each round every command once in random order."
  echo
  python3 "$here/interleave.py" --rounds "$rounds" --warmup 3 --json "$out/launch-$feature-interleaved.json" \
    --baseline java --floor floor \
    "jlaunch-path=$work/path/app" \
    "jlaunch-search=$work/search/app" \
    "java=$jdk/bin/java -cp $work/app.jar Main" \
    "wrapper=$work/wrapper.sh" \
    "floor=$build/jni_floor $libjvm $work/app.jar Main"
} >>"$out/launch-$feature.md"
# Instructions per launch, all threads and processes (callgrind), which the load of the machine
# does not change. The VM's compiler threads make them vary by one or two per cent between runs,
# more than the launchers differ by; so they are counted twice: as the VM runs by default (median
# of BENCH_CALLGRIND_REPS runs), and with its compilers off for every command alike
# (JAVA_TOOL_OPTIONS=-Xint, which the VM itself reads however it is started), where runs repeat
# to 0.1 % (median of BENCH_XINT_REPS runs).
reps=${BENCH_CALLGRIND_REPS:-3}
xint_reps=${BENCH_XINT_REPS:-2}
python3 - "$reps" "$xint_reps" "$out/launch-$feature" >>"$out/launch-$feature.md" <<PY
import json, os, statistics, subprocess, sys, tempfile
reps, xint_reps, stem = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
commands = {
    "jlaunch-path": ["$work/path/app"],
    "jlaunch-search": ["$work/search/app"],
    "java": ["$jdk/bin/java", "-cp", "$work/app.jar", "Main"],
    "wrapper": ["$work/wrapper.sh"],
    "floor": ["$build/jni_floor", "$libjvm", "$work/app.jar", "Main"],
}


def count(runs, environment, json_path, title):
    counts = {name: [] for name in commands}
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(runs):
            for name, argv in commands.items():
                done = subprocess.run(
                    ["valgrind", "--tool=callgrind", "--trace-children=yes",
                     "--smc-check=all-non-file", f"--callgrind-out-file={folder}/%p.out"] + argv,
                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True,
                    env=dict(os.environ, **environment))
                counts[name].append(sum(int(line.split("Collected :")[1]) for line in
                                        done.stderr.splitlines() if "Collected :" in line))
    json.dump(counts, open(json_path, "w"))
    median = {name: statistics.median(values) for name, values in counts.items()}
    print(f"\n{title}, median of {runs} runs:\n")
    print("| command | instructions | spread | / java | / floor |")
    print("|---|---:|---:|---:|---:|")
    for name, values in counts.items():
        print(f"| {name} | {median[name]:,.0f} | "
              f"{(max(values) - min(values)) / median[name] * 100:.1f} % "
              f"| {median[name] / median['java']:.3f} | {median[name] / median['floor']:.3f} |")


count(reps, {}, f"{stem}-instructions.json",
      "Instructions per launch (callgrind, every thread and process)")
count(xint_reps, {"JAVA_TOOL_OPTIONS": "-Xint"}, f"{stem}-instructions-xint.json",
      "The same with the VM's compilers off for every command (JAVA_TOOL_OPTIONS=-Xint)")
PY
cat "$out/launch-$feature.md"
