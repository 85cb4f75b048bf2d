#!/usr/bin/env bash
# Installs the Debian packages that building and testing jlaunch need, and only those missing.
# Safe to run again: when every tool is present it only checks and exits.
#
#   install-deps.sh [all|linux|windows]     (default: all)
#
# One `need` line per tool: the group, the command (or file) that proves the tool is there, then
# the packages that bring it. Packages of another architecture (name:i386) make the script add
# that architecture first.
set -euo pipefail

group=${1:-all}
case $group in
  all | linux | windows) ;;
  *)
    echo "usage: install-deps.sh [all|linux|windows]" >&2
    exit 2
    ;;
esac

missing=()

# need <group> <command-or-path> <package...>
need() {
  local wanted=$1 probe=$2
  shift 2
  [[ $group == all || $group == "$wanted" ]] || return 0
  if [[ $probe == /* ]]; then
    [[ -e $probe ]] && return 0
  elif command -v "$probe" >/dev/null 2>&1; then
    return 0
  fi
  missing+=("$@")
}

# ---- Linux build and tests ---------------------------------------------------------------------
need linux cmake cmake
need linux g++ g++
need linux python3 python3

# ---- Windows cross builds ----------------------------------------------------------------------
# The posix thread variants; -static links their winpthread in, so the exes import system DLLs only.
need windows i686-w64-mingw32-g++-posix g++-mingw-w64-i686-posix
need windows x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
need windows i686-w64-mingw32-windres binutils-mingw-w64-i686
need windows x86_64-w64-mingw32-windres binutils-mingw-w64-x86-64
need windows cmake cmake
need windows python3 python3

# ---- Wine test bed -----------------------------------------------------------------------------
need windows wine wine
need windows /usr/lib/wine/wine64 wine64
# The 32-bit loader is what runs the i686 exe inside the 64-bit prefix.
need windows /usr/lib/wine/wine wine32:i386
need windows Xvfb xvfb

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "install-deps: missing packages need root: ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
for package in "${missing[@]}"; do
  if [[ $package == *:* ]]; then
    arch=${package##*:}
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      dpkg --add-architecture "$arch"
    fi
  fi
done

# Each package once, in the order first needed.
declare -A seen=()
packages=()
for package in "${missing[@]}"; do
  [[ -n ${seen[$package]:-} ]] && continue
  seen[$package]=1
  packages+=("$package")
done

echo "install-deps: installing ${packages[*]}"
apt-get update -q
# With recommends: Wine needs its fonts and X extensions to draw real message boxes.
apt-get install -y -q "${packages[@]}"
