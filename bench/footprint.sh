#!/usr/bin/env bash
# Size of each built launcher once stripped, and what it imports: the DLLs of the Windows
# executables (objdump -p) and the shared libraries of the Linux one (readelf -d). Executables
# that are not built are listed as such. Writes <out>/footprint.md.
#
#   footprint.sh <repo build folder> <out folder>
set -euo pipefail

builds=$(realpath "$1")
out=$(realpath "$2")
mkdir -p "$out/stripped"

# The DLLs every Windows installation has; anything else would have to ship beside the exe.
system_dlls=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll "
system_dlls+="oleaut32.dll shell32.dll shlwapi.dll user32.dll version.dll ws2_32.dll "

row() { # name file strip-tool import-lister
  local name=$1 file=$2 strip=$3
  if [[ ! -f $file ]]; then
    echo "| $name | not built | | |"
    return
  fi
  local copy=$out/stripped/$name
  cp "$file" "$copy"
  "$strip" --strip-all "$copy"
  local bytes imports others=""
  bytes=$(stat -c %s "$copy")
  if [[ $name == *.exe ]]; then
    imports=$(objdump -p "$copy" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    for dll in $imports; do
      [[ $system_dlls == *" $dll "* ]] || others+=" $dll"
    done
    [[ -z $others ]] && others="system DLLs only" || others="not system:$others"
  else
    imports=$(readelf -d "$copy" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    others="-"
  fi
  printf '| %s | %s | %.1f | %s | %s |\n' "$name" "$bytes" "$(awk "BEGIN { print $bytes / 1024 }")" \
    "$(echo $imports | sed 's/ /, /g')" "$others"
}

{
  echo "| executable | bytes stripped | KiB | imports | |"
  echo "|---|---:|---:|---|---|"
  row jlaunch-linux-x86_64 "$builds/linux/jlaunch" strip
  row jlaunch-i686.exe "$builds/win32/jlaunch.exe" i686-w64-mingw32-strip
  row jlaunch-x86_64.exe "$builds/win64/jlaunch.exe" x86_64-w64-mingw32-strip
} >"$out/footprint.md"
# Where the i686 exe's bytes come from: the same build once more, with a linker map, in a folder of
# our own so that the Windows build itself is left as it is.
if command -v i686-w64-mingw32-g++-win32 >/dev/null; then
  map=$builds/bench/win32-map
  repo=$(dirname "$(dirname "$(realpath "$0")")")
  cmake -S "$repo" -B "$map" --toolchain "$repo/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DJLAUNCH_BUILD_FIXTURES=OFF "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-Map=$map/jlaunch.map" >/dev/null
  cmake --build "$map" -j"${JOBS:-2}" --target jlaunch >/dev/null
  {
    echo
    echo "Largest parts of jlaunch-i686.exe (linker map of the same MinSizeRel build):"
    echo
    python3 "$repo/bench/exe_breakdown.py" "$map/jlaunch.map" 12
  } >>"$out/footprint.md"
fi
cat "$out/footprint.md"
