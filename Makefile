# Short commands for the door. `make` builds build/vkarena; `make test` builds and runs every
# test; `make test-sanitize` runs them again under AddressSanitizer and UBSan; `make play` starts
# a local game.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build test test-sanitize play bench clean

all: build

build:
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS)

test: build
	cd build && ctest --output-on-failure -j $(JOBS)

build-sanitize/CMakeCache.txt:
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVK_SANITIZE=ON >/dev/null

test-sanitize: build-sanitize/CMakeCache.txt
	@cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# A fresh play folder under build/ from the screens and the sample character; the sources in
# the repository are never touched.
play: build
	@rm -rf build/play && mkdir -p build/play
	@cp screens/*.ans sample/node.dat sample/node3.def build/play/
	@cd build/play && ../vkarena
	@echo "The record is build/play/node3.def; its reward total is now $$(sed -n 10p build/play/node3.def | tr -d ' \r')."

bench: build
	build/bench_idle_wait 10
	build/bench_door_wait build/link_probe 10 50

clean:
	rm -rf build build-sanitize
