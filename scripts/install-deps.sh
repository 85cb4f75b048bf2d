#!/usr/bin/env bash
# Installs the Debian packages that building and testing jlaunch need, and only those missing.
# Safe to run again: when every tool is present it only checks and exits.
#
#   install-deps.sh [all|linux|windows|test|bench|hardening]...     (default: all)
#
# linux: the Linux build and `make demo`; windows: the cross builds and the Wine test bed; test:
# the rest of `make test`; bench: `make bench`; hardening: sanitizers, fuzzing, leak checks.
#
# One `need` line per tool: the group, the command (or file) that proves the tool is there, then
# the packages that bring it. Packages of another architecture (name:i386) make the script add
# that architecture first.
set -euo pipefail

groups=("$@")
((${#groups[@]})) || groups=(all)
for group in "${groups[@]}"; do
  case $group in
    all | linux | windows | test | bench | hardening) ;;
    *)
      echo "usage: install-deps.sh [all|linux|windows|test|bench|hardening]..." >&2
      exit 2
      ;;
  esac
done

missing=()

# need <group> <command-or-path> <package...>
need() {
  local wanted=$1 probe=$2
  shift 2
  local group wanted_here=
  for group in "${groups[@]}"; do
    [[ $group == all || $group == "$wanted" ]] && wanted_here=1
  done
  [[ -n $wanted_here ]] || return 0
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
need linux javac default-jdk-headless
need linux jar default-jdk-headless
need linux /usr/include/gtest/gtest.h libgtest-dev
need linux /usr/include/X11/Xlib.h libx11-dev
# Only the headers: the monitor lists are looked up at run time, like libX11.
need linux /usr/include/X11/extensions/Xrandr.h libxrandr-dev
need linux /usr/include/X11/extensions/Xinerama.h libxinerama-dev

# ---- Windows cross builds ----------------------------------------------------------------------
# The win32 thread variants: no winpthread to link in; -static links the runtimes in, so the exes
# import system DLLs only.
need windows i686-w64-mingw32-g++-win32 g++-mingw-w64-i686-win32
need windows x86_64-w64-mingw32-g++-win32 g++-mingw-w64-x86-64-win32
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
# jlaunch-brand's cases sign a branded exe with a certificate made at test time.
need windows osslsigncode osslsigncode
need windows openssl openssl
# The cases of a multi-byte ANSI code page run Wine under a Japanese locale, made below.
need windows localedef locales

# ---- Splash window on Linux --------------------------------------------------------------------
# The splash tests show the window on an X server of their own, and set its scale with xrdb.
need test Xvfb xvfb
need test xrdb x11-xserver-utils
# Two monitors side by side: Xorg's dummy driver, two screens under Xinerama.
need test /usr/lib/xorg/modules/drivers/dummy_drv.so xserver-xorg-video-dummy

# ---- Benchmarks (make bench) -------------------------------------------------------------------
need bench hyperfine hyperfine
need bench valgrind valgrind
need bench /usr/include/benchmark/benchmark.h libbenchmark-dev
need bench strace strace
need bench perf linux-perf
need bench i686-w64-mingw32-objdump binutils-mingw-w64-i686
need bench x86_64-w64-mingw32-objdump binutils-mingw-w64-x86-64
need bench readelf binutils
need bench Xvfb xvfb

# ---- Hardening: sanitizers, fuzzing, leak checks, the bad-input matrix --------------------------
need hardening clang++ clang
need hardening /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a libclang-rt-14-dev
need hardening valgrind valgrind
need hardening strace strace
need hardening unshare util-linux
need hardening cc gcc
need hardening python3 python3
need hardening /usr/include/gtest/gtest.h libgtest-dev

# Locales that the Wine cases select; made from the locales package's sources.
make_locales() {
  local group
  for group in "${groups[@]}"; do
    [[ $group == all || $group == windows ]] || continue
    if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
      echo "install-deps: making locale ja_JP.UTF-8"
      localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
    fi
    return 0
  done
}

if ((${#missing[@]} == 0)); then
  make_locales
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
make_locales
