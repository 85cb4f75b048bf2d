#!/usr/bin/env bash
# The registry search of the i686 jlaunch.exe under Wine at 10 to 10,000 registered runtimes. Each
# size is one hyperfine run of the whole exe, started against a jvm.dll that ends the process the
# moment JNI_CreateJavaVM is called (stop_at_create.c); the cost of the search is the median less
# the median with one registered runtime. Every key names the same home, so each costs the same
# registry reads and JVM-library probes as a distinct one would. Runs in a Wine prefix of its own
# under the bench build folder, on an Xvfb display of its own. Writes <out>/wine.md.
#
#   wine_discovery.sh <jlaunch.exe (i686)> <bench build folder> <out folder>
set -euo pipefail

# Every call of the search is a round trip to the Wine server. Between two idle CPUs of this VM a
# round trip waits 20-100 µs for the other CPU to wake, which would be measured instead of the
# calls; on one CPU it takes 2-5 µs. So the whole part runs on one CPU.
if [[ -z ${BENCH_WINE_PINNED:-} ]] && command -v taskset >/dev/null; then
  BENCH_WINE_PINNED=1 exec taskset -c 0 bash "$0" "$@"
fi

exe=$(realpath "$1")
build=$(realpath "$2")
out=$(realpath "$3")
here=$(dirname "$(realpath "$0")")
sizes="1 10 100 1000 10000"
mkdir -p "$out"

export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Xvfb on a free display, ended with this script.
Xvfb -displayfd 1 -screen 0 640x480x24 -nolisten tcp >"$build/xvfb.display" 2>/dev/null &
xvfb=$!
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do [[ -s $build/xvfb.display ]] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$build/xvfb.display")

if [[ ! -f $WINEPREFIX/system.reg ]]; then
  wineboot --init >/dev/null 2>&1
  wineserver -w
fi
# One server for the whole run, so that no launch pays for starting it.
wineserver -p

drive=$WINEPREFIX/drive_c/bench
rm -rf "$drive"
mkdir -p "$drive/stop-jre/bin/client"
i686-w64-mingw32-gcc -shared -O2 -Wall -Wextra -Werror -I"$here/../platform/win32/include" \
  -I"$(dirname "$(ls /usr/lib/jvm/*/include/jni.h | head -1)")" -static-libgcc -Wl,--kill-at \
  -o "$drive/stop-jre/bin/client/jvm.dll" "$here/stop_at_create.c"
cp "$exe" "$drive/app.exe"
printf '[Class Path]\r\nClass Path=app.jar\r\n[Java Runtime Environment]\r\nMain Class=Main\r\nMinimum Version=1.1\r\nMaximum Version=any\r\n' \
  >"$drive/app.ini"

registry() { # count: the 32-bit view's JavaSoft key with <count> registered runtimes
  python3 - "$1" >"$drive/runtimes.reg" <<'PY'
import sys
count = int(sys.argv[1])
key = r"HKEY_LOCAL_MACHINE\Software\JavaSoft\Java Runtime Environment"
lines = ["Windows Registry Editor Version 5.00", "", r"[-HKEY_LOCAL_MACHINE\Software\JavaSoft]", ""]
for i in range(count):
    version = "1.8.0_%d" % i if i % 2 else "17.0.%d" % i
    lines += ["[%s\\%s]" % (key, version), r'"JavaHome"="C:\\bench\\stop-jre"', ""]
sys.stdout.write("\r\n".join(lines) + "\r\n")
PY
  wine reg import 'C:\bench\runtimes.reg' /reg:32 >/dev/null 2>&1
}

json_args=()
for n in $sizes; do
  registry "$n"
  # Must exit 0: a launch that failed would wait at its message box until the timeout.
  (cd "$drive" && timeout 120 wine "$drive/app.exe")
  (cd "$drive" && hyperfine -N --warmup 3 --runs "${BENCH_WINE_RUNS:-30}" \
    --export-json "$out/wine-$n.json" -n "$n" "timeout 120 wine $drive/app.exe" >/dev/null)
  json_args+=("$out/wine-$n.json")
done

python3 - "${json_args[@]}" >"$out/wine.md" <<'PY'
import json, sys
rows = []
for path in sys.argv[1:]:
    result = json.load(open(path))["results"][0]
    rows.append((int(result["command"]), result["median"] * 1000, min(result["times"]) * 1000))
base_median, base_min = rows[0][1], rows[0][2]
print("Whole launches of the i686 exe under Wine up to JNI_CreateJavaVM; the search's cost is the")
print("difference to the launch with one registered runtime.\n")
print("| registered runtimes | median ms | min ms | search ms (medians) | search ms (minima) |")
print("|---:|---:|---:|---:|---:|")
for n, median, least in rows:
    print(f"| {n:,} | {median:.1f} | {least:.1f} | {median - base_median:.1f} | {least - base_min:.1f} |")
PY
# Where the time goes: each kind of call the search makes, timed alone over 1,000 runtimes.
i686-w64-mingw32-gcc -O2 -Wall -Wextra -Werror -o "$drive/wine_calls.exe" "$here/wine_calls.c"
registry 1000
{
  echo
  (cd "$drive" && wine "$drive/wine_calls.exe" 'bin\client\jvm.dll' | tr -d '\r')
} >>"$out/wine.md"
cat "$out/wine.md"
