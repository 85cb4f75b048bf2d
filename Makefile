# The one entry point: `make demo` runs the sample application through the launcher, `make test`
# installs what this machine lacks and runs every test. CMake does the building.
JOBS ?= 2
LINUX := build/linux
CMAKE_LINUX := cmake -S . -B $(LINUX) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJLAUNCH_TESTS=ON
# The instrumented builds (ASan + UBSan; libFuzzer) use clang and live in build dirs of their own.
ASAN := build/asan
FUZZ := build/fuzz
CMAKE_CLANG := CC=clang CXX=clang++ cmake -S . -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Seconds per fuzz target: short runs in `make test`, long ones (up to FUZZ_RUNS) in `make fuzz`.
FUZZ_SECONDS ?= 30
FUZZ_LONG_SECONDS ?= 1800
FUZZ_RUNS ?= 10000000
# Random mutations of the settings-file corpus asked of Wine's reader and ours in test-hardening.
INI_MUTATIONS ?= 3000

.PHONY: all build build-linux build-windows deps deps-linux test test-linux test-windows demo dist test-dist \
        bench fuzz format format-check clean deps-hardening build-asan build-fuzz test-hardening

all: build

# What `make test` needs; `install-deps.sh` with no argument installs everything, bench tools too.
deps:
	bash scripts/install-deps.sh linux windows test hardening

deps-linux:
	bash scripts/install-deps.sh linux

# TARGETS: only these targets (all when empty).
build-linux:
	$(CMAKE_LINUX) >/dev/null
	cmake --build $(LINUX) -j$(JOBS) $(if $(TARGETS),--target $(TARGETS))

build-windows:
	for arch in i686 x86_64; do \
	  dir=build/$$( [ $$arch = i686 ] && echo win32 || echo win64 ); \
	  cmake -S . -B $$dir -DCMAKE_BUILD_TYPE=MinSizeRel --toolchain cmake/mingw-$$arch.cmake >/dev/null \
	    && cmake --build $$dir -j$(JOBS) $(if $(TARGETS),--target $(TARGETS)) || exit 1; \
	done

build: deps build-linux build-windows

test-linux: build-linux
	ctest --test-dir $(LINUX) --output-on-failure -j$(JOBS)

test-windows: build-windows
	bash tests/windows/run.sh

test: deps
	$(MAKE) format-check
	$(MAKE) test-linux
	$(MAKE) test-windows
	$(MAKE) test-hardening
	$(MAKE) test-dist

deps-hardening:
	bash scripts/install-deps.sh hardening

build-asan:
	$(CMAKE_CLANG) -B $(ASAN) -DJLAUNCH_SANITIZE=ON -DJLAUNCH_TESTS=ON >/dev/null
	cmake --build $(ASAN) -j$(JOBS) --target jlaunch unit_tests linux_tests

build-fuzz:
	$(CMAKE_CLANG) -B $(FUZZ) -DJLAUNCH_FUZZ=ON >/dev/null
	cmake --build $(FUZZ) -j$(JOBS)

# Unit tests, the end-to-end cases on the fixture JVM and the bad-input matrix under ASan + UBSan,
# the matrix under valgrind and under strace (nothing written), its Windows cases under Wine, then
# the settings reader against Wine's on random mutations of the INI corpus, then short fuzz runs.
# No real JVM runs here: HotSpot and ASan do not mix.
SANITIZER_OPTIONS := ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
test-hardening: deps-hardening build-linux build-asan build-fuzz build-windows
	$(SANITIZER_OPTIONS) $(ASAN)/tests/unit_tests --gtest_brief=1
	$(SANITIZER_OPTIONS) $(ASAN)/tests/linux_tests --gtest_brief=1 --gtest_filter='FixtureVm.*'
	python3 tests/hardening/bad_input.py --launcher $(ASAN)/jlaunch --mode asan
	python3 tests/hardening/bad_input.py --launcher $(LINUX)/jlaunch --mode valgrind
	python3 tests/hardening/bad_input.py --launcher $(LINUX)/jlaunch --mode plain
	python3 tests/hardening/wine_bad_input.py
	python3 tests/windows/ini_differential_tests.py --arch win32 --mutations $(INI_MUTATIONS)
	python3 tests/fuzz/run_fuzzers.py $(FUZZ) --seconds $(FUZZ_SECONDS)

fuzz: deps-hardening build-fuzz
	python3 tests/fuzz/run_fuzzers.py $(FUZZ) --seconds $(FUZZ_LONG_SECONDS) --runs $(FUZZ_RUNS)

demo: deps-linux build-linux
	bash examples/demo.sh $(LINUX)

# The release archive: build/dist/jlaunch-<version>.zip, the same bytes from the same commit.
VERSION := $(shell cat VERSION)
DIST := build/dist/jlaunch-$(VERSION).zip

DIST_LINUX := jlaunch jlaunch-check jlaunch-brand
DIST_WINDOWS := jlaunch jlaunch-console jlaunch-utf8 jlaunch-console-utf8 jlaunch-check jlaunch-brand

# The Linux binaries come from a tree of their own that only this target configures, and
# configures one way: build/linux is reconfigured by the test targets, and a GNU build ID hashes
# everything the linker writes, debug information included. No debug information here (the same
# -O2 code as the tested build), so the build ID depends on the code alone.
RELEASE_LINUX := build/release-linux
CMAKE_RELEASE_LINUX := cmake -S . -B $(RELEASE_LINUX) -DCMAKE_BUILD_TYPE=Release -DJLAUNCH_TESTS=OFF \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"

dist: deps
	$(CMAKE_RELEASE_LINUX) >/dev/null
	cmake --build $(RELEASE_LINUX) -j$(JOBS) --target $(DIST_LINUX)
	$(MAKE) build-windows TARGETS="$(DIST_WINDOWS)"
	python3 scripts/dist.py $(VERSION) $(DIST) $(RELEASE_LINUX) build/win32 build/win64

# The archive checked: its contents and sums, and the same bytes from a copy of the tree built in
# another folder.
test-dist: dist
	python3 tests/release/dist_test.py $(DIST)

# Speed and size figures, written to build/bench/results/; never part of `make test`.
bench:
	bash bench/run.sh

# The tracked C and C++ sources, as clang-format should leave them.
FORMATTED = git ls-files '*.cpp' '*.h' '*.c'

format:
	$(FORMATTED) | xargs clang-format -i

# Fails on the first difference from the formatting of .clang-format; part of `make test`.
format-check:
	$(FORMATTED) | xargs clang-format --dry-run --Werror

clean:
	rm -rf build
