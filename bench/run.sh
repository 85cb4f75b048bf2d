#!/usr/bin/env bash
# `make bench`: builds what is measured, runs every benchmark and writes the figures to
# build/bench/results/ (summary.md gathers them). Timings are only reported here; nothing fails on
# a figure. Parts can be chosen: run.sh [footprint] [native] [discovery] [wine] [launch] [splash]
# [cache];
# `run.sh summary` only gathers the figures of earlier runs again.
set -euo pipefail

cd "$(dirname "$(realpath "$0")")/.."
parts=${*:-footprint native discovery wine launch splash cache}
out=build/bench/results
mkdir -p "$out"

bash scripts/install-deps.sh bench
make --no-print-directory build-linux >/dev/null
# The Windows rows of the footprint need the cross toolchains; without them they say "not built".
if command -v i686-w64-mingw32-g++-win32 >/dev/null && command -v x86_64-w64-mingw32-g++-win32 >/dev/null; then
  make --no-print-directory build-windows >/dev/null || echo "bench: the Windows build failed" >&2
fi
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJLAUNCH_BENCH=ON >/dev/null
cmake --build build/bench -j"${JOBS:-2}" --target discovery_bench jni_floor stop_at_create \
  splash_watch map_window window_watch >/dev/null

for part in $parts; do
  echo "== $part"
  case $part in
    footprint) bash bench/footprint.sh build "$out" ;;
    native) bash bench/native_overhead.sh build/linux/jlaunch build/bench "$out" ;;
    discovery) bash bench/discovery.sh build/bench "$out" 2>/dev/null ;;
    wine)
      if command -v wine >/dev/null && [[ -f build/win32/jlaunch.exe ]]; then
        bash bench/wine_discovery.sh build/win32/jlaunch.exe build/bench "$out"
      else
        echo "bench: no Wine or no i686 build; the registry search is not measured" | tee "$out/wine.md"
      fi
      ;;
    launch)
      # Every installed JDK, each compared with itself: Debian's libjvm.so loads libstdc++.so,
      # Temurin's has its C++ library linked in.
      for jdk in /usr/lib/jvm/*/; do
        jdk=${jdk%/}
        [[ -L $jdk || ! -f $jdk/release || ! -f $jdk/lib/server/libjvm.so || ! -x $jdk/bin/javac ]] && continue
        BENCH_JDK=$jdk bash bench/launch_cost.sh build/linux/jlaunch build/bench "$out"
      done
      ;;
    splash) bash bench/splash_time.sh build/linux/jlaunch build/bench "$out" ;;
    cache)
      # jEdit and JabRef from Debian (`apt-get install jedit jabref`); the part says so without them.
      if command -v jedit >/dev/null || command -v jabref >/dev/null; then
        python3 bench/startup_cache.py build/linux/jlaunch build/bench/window_watch "$out" "${CACHE_ROUNDS:-7}"
      else
        echo "bench: neither jEdit nor JabRef is installed; the start-up cache is not measured" | tee "$out/startup_cache.md"
      fi
      ;;
    summary) ;;  # only gathers the figures already there
    *) echo "bench: no part named $part" >&2; exit 2 ;;
  esac
done

{
  echo "# jlaunch benchmark figures"
  echo
  [[ $parts == summary ]] && echo "Gathered again from earlier runs; the time and load below are of the gathering." && echo
  echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores ($(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)),"
  echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg), commit $(git rev-parse --short HEAD)."
  echo
  echo "## targets"
  echo
  python3 bench/targets.py "$out"
  for part in footprint native discovery wine launch splash startup_cache; do
    for file in "$out/$part".md "$out/$part"-*.md; do
      [[ -f $file ]] && { echo; echo "## $(basename "$file" .md)"; echo; cat "$file"; }
    done
  done
} >"$out/summary.md"
echo "bench: figures in $out/summary.md"
