# The one entry point: `make demo` runs the sample application through the launcher, `make test`
# installs what this machine lacks and runs every test. CMake does the building.
JOBS ?= 2
LINUX := build/linux
CMAKE_LINUX := cmake -S . -B $(LINUX) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJLAUNCH_TESTS=ON

.PHONY: all build build-linux build-windows deps deps-linux test test-linux test-windows demo \
        bench fuzz format clean

all: build

deps:
	bash scripts/install-deps.sh

deps-linux:
	bash scripts/install-deps.sh linux

build-linux:
	$(CMAKE_LINUX) >/dev/null
	cmake --build $(LINUX) -j$(JOBS)

build-windows:
	for arch in i686 x86_64; do \
	  dir=build/$$( [ $$arch = i686 ] && echo win32 || echo win64 ); \
	  cmake -S . -B $$dir -DCMAKE_BUILD_TYPE=MinSizeRel --toolchain cmake/mingw-$$arch.cmake >/dev/null \
	    && cmake --build $$dir -j$(JOBS) || exit 1; \
	done

build: deps build-linux build-windows

test-linux: build-linux
	ctest --test-dir $(LINUX) --output-on-failure -j$(JOBS)

test-windows: build-windows
	bash tests/windows/run.sh

test: deps
	$(MAKE) test-linux
	$(MAKE) test-windows

demo: deps-linux build-linux
	bash examples/demo.sh $(LINUX)

# Speed and size figures, written to build/bench/results/; never part of `make test`.
bench:
	bash bench/run.sh

format:
	git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format -i

clean:
	rm -rf build
