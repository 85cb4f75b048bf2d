#!/usr/bin/env bash
# Time to splash on Linux: from the start of a process to the X server's map of its 400x300
# splash window, under an Xvfb of our own. Three commands in alternating rounds: the launcher with
# a BMP splash, the JDK's `java -splash:` with the same picture (as PNG: the JDK reads no BMP),
# and map_window, the least X program that maps a window of that size.
#
#   splash_time.sh LAUNCHER BENCH_BUILD OUT_DIR [ROUNDS]
set -euo pipefail
launcher=$(realpath "$1")
bench=$(realpath "$2")
out=$3
rounds=${4:-11}
java=${BENCH_JDK:-/usr/lib/jvm/java-17-openjdk-amd64}/bin/java

work=$(mktemp -d)
xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

python3 - "$work" <<'PY'
import struct, sys, zlib
from pathlib import Path
folder = Path(sys.argv[1])
width, height = 400, 300
rows = [[((x * 5) & 0xFF, (y * 3) & 0xFF, (x + 2 * y) & 0xFF) for x in range(width)]
        for y in range(height)]
stride = (width * 3 + 3) // 4 * 4
body = b"".join(bytes(c for p in row for c in reversed(p)) + bytes(stride - width * 3)
                for row in reversed(rows))
folder.joinpath("splash.bmp").write_bytes(
    struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54) +
    struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0) + body)
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)
folder.joinpath("splash.png").write_bytes(
    b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
    chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
PY
cp "$launcher" "$work/app"
cat >"$work/app.ini" <<INI
[Class Path]
Class Path=$work
[Java Runtime Environment]
Main Class=Main
[Display]
Splash Screen=$work/splash.bmp
INI

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
export DISPLAY=:$(head -1 "$work/display")

# One warm-up round (page cache, the server's first client), then the measured rounds.
"$bench/splash_watch" 1 400 300 "jlaunch=$work/app" "java=$java -splash:$work/splash.png -cp $work Main" \
  "map_window=$bench/map_window 400 300" >/dev/null
"$bench/splash_watch" "$rounds" 400 300 "jlaunch=$work/app" \
  "java=$java -splash:$work/splash.png -cp $work Main" "map_window=$bench/map_window 400 300" \
  >"$out/splash-raw.txt"

python3 - "$out/splash-raw.txt" "$rounds" >"$out/splash.md" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    name, *times = line.split()
    runs[name] = [int(t) / 1000 for t in times]
floor = statistics.median(runs["map_window"])
print("Time from the start of the process to the map of its 400x300 window (ms), %s alternating "
      "rounds under Xvfb:" % sys.argv[2])
print()
print("| command | median | min | max | median / map_window |")
print("|---|---|---|---|---|")
for name, times in runs.items():
    median = statistics.median(times)
    print("| %s | %.2f | %.2f | %.2f | %.2f |" % (name, median, min(times), max(times),
                                                 median / floor))
PY
cat "$out/splash.md"
