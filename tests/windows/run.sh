#!/usr/bin/env bash
# The Wine test bed: makes sure both Windows builds are current, then runs every Wine case against
# each. Arguments go to the driver (--arch win32|win64, --filter TEXT, --keep).
set -euo pipefail
cd "$(dirname "$0")/../.."

for arch in i686 x86_64; do
  dir=build/$([ $arch = i686 ] && echo win32 || echo win64)
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=MinSizeRel --toolchain "cmake/mingw-$arch.cmake" >/dev/null
  fi
  cmake --build "$dir" -j"${JOBS:-2}" >/dev/null
done

# The Linux half of the settings-reader comparison.
if [ ! -f build/linux/CMakeCache.txt ]; then
  cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJLAUNCH_TESTS=ON >/dev/null
fi
cmake --build build/linux -j"${JOBS:-2}" --target iniprobe_posix >/dev/null

# Two lanes side by side, each on a Wine prefix of its own (a driver restarts its prefix's server
# at start): the splash cases, which mostly wait on windows, beside all the others. Every driver
# always runs; the splash lane's output follows the other's.
splash_log=$(mktemp)
trap 'rm -f "$splash_log"' EXIT
(
  status=0
  JLAUNCH_WINEPREFIX="$PWD/build/wineprefix-splash" python3 tests/windows/splash_wine_tests.py "$@" || status=1
  python3 tests/windows/splash_dpi_wine_tests.py "$@" || status=1
  exit $status
) >"$splash_log" 2>&1 &
splash_lane=$!

status=0
python3 tests/windows/wine_tests.py "$@" || status=1
python3 tests/windows/flavours_wine_tests.py "$@" || status=1
python3 tests/windows/settings_wine_tests.py "$@" || status=1
python3 tests/windows/user_options_wine_tests.py "$@" || status=1
python3 tests/windows/startup_cache_wine_tests.py "$@" || status=1
python3 tests/windows/desktop_wine_tests.py "$@" || status=1
python3 tests/windows/ini_differential_tests.py "$@" || status=1
python3 tests/windows/check_wine_tests.py "$@" || status=1
python3 tests/windows/brand_wine_tests.py "$@" || status=1
wait $splash_lane || status=1
cat "$splash_log"
exit $status
