#!/usr/bin/env bash
# Installs the Debian packages that building and testing jlaunch need, and only those missing.
# Safe to run again: when every tool is present it only checks and exits.
#
# One `need` line per tool: the command that proves the tool is there, then the packages that
# bring it. Packages of another architecture (name:i386) make the script add that architecture.
set -euo pipefail

missing=()

# `install-deps.sh linux` installs only what the Linux build and the demo need; no argument, all.
group=${1:-all}
current=
# section <name>: the `need` lines that follow belong to that group.
section() { current=$1; }

# need <command-or-path> <package...>
need() {
  [[ $group == all || $group == "$current" ]] || return 0
  local probe=$1
  shift
  if [[ $probe == /* ]]; then
    [[ -e $probe ]] && return 0
  elif command -v "$probe" >/dev/null 2>&1; then
    return 0
  fi
  missing+=("$@")
}

# ---- Windows cross builds ----------------------------------------------------------------------
section windows
# The posix thread variants; -static links their winpthread in, so the exes import system DLLs only.
need i686-w64-mingw32-g++-posix g++-mingw-w64-i686-posix
need x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
need i686-w64-mingw32-windres binutils-mingw-w64-i686
need x86_64-w64-mingw32-windres binutils-mingw-w64-x86-64
need python3 python3

# ---- Wine test bed -----------------------------------------------------------------------------
need wine wine
need /usr/lib/wine/wine64 wine64
# The 32-bit loader is what runs the i686 exe inside the 64-bit prefix.
need /usr/lib/wine/wine wine32:i386
need Xvfb xvfb
need xdpyinfo x11-utils

# ---- Linux build and tests ---------------------------------------------------------------------
section linux
need cmake cmake
need g++ g++
need javac default-jdk-headless
need jar default-jdk-headless
need /usr/include/gtest/gtest.h libgtest-dev
need /usr/include/X11/Xlib.h libx11-dev

section test
# ---- Splash window on Linux --------------------------------------------------------------------
# The splash tests show the window on an X server of their own.
need Xvfb xvfb

# ---- Benchmarks (make bench) -------------------------------------------------------------------
section bench
need hyperfine hyperfine
need valgrind valgrind
need /usr/include/benchmark/benchmark.h libbenchmark-dev
need strace strace
need perf linux-perf
need i686-w64-mingw32-objdump binutils-mingw-w64-i686
need x86_64-w64-mingw32-objdump binutils-mingw-w64-x86-64
need readelf binutils

# ---- Hardening: sanitizers, fuzzing, leak checks, the bad-input matrix --------------------------
section hardening
need clang++ clang
need /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a libclang-rt-14-dev
need valgrind valgrind
need strace strace
need unshare util-linux
need cc gcc
need python3 python3
need /usr/include/gtest/gtest.h libgtest-dev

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

echo "install-deps: installing ${missing[*]}"
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
