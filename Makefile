# Short commands for the door.
#   make / make play     the door alone (a compiler, CMake and make)
#   make test            every test, then the fuzzers briefly; installs what they need
#   make test-sanitize   every test again under AddressSanitizer and UBSan
#   make bench           the benchmarks
#   make fuzz            the fuzzers, FUZZ_SECONDS each (FUZZ_RUNS=n FUZZ_JOBS=j: n runs each, j at once)
#   make install         the door, its screens, manual page, guide and examples (PREFIX, DESTDIR)
#   make uninstall       removes what make install put in place (the same PREFIX and DESTDIR)
#   make deb             a Debian package in build-deb/, checked with lintian
#   make deb-check       installs it here, plays a door with it, removes it (FORCE=1: see below)
#   make windows         the door for Windows, x86-64 and i686, a zip each (build-win64/, build-win32/)
#   make test-windows    the unit tests built for Windows, run under Wine

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
export JOBS

PREFIX ?= /usr/local
DESTDIR ?=
# Shared test material (real ANSI art) beside the checkout, where there is some.
SHARED_TESTDATA ?= $(wildcard $(abspath $(CURDIR)/../shared/testdata))

.PHONY: all build build-tests test test-sanitize play bench fuzzers fuzz install uninstall deb deb-check clean \
        windows test-windows

all: build

# The door only: no test framework needed, and nothing else is compiled.
build:
	@tools/ensure-packages door
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@tools/quiet-build build --target vkarena

build-tests:
	@tools/ensure-packages test
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVK_TESTS=ON \
	  -DVK_SHARED_TESTDATA="$(SHARED_TESTDATA)" $(CMAKE_FLAGS) >/dev/null
	@tools/quiet-build build

# Every test, the script tests (the example node, the tools behind make, install and uninstall),
# then the fuzzers briefly (they need clang); the last line counts them all: "N passed, M failed".
SCRIPT_TESTS = tests/examples_test.sh tests/tools_test.sh tests/install_test.sh
test: build-tests fuzzers
	@tools/run-tests build $(addprefix --script ,$(SCRIPT_TESTS)) --fuzz $(FUZZERS)

# Each tree is configured once its packages are there, and again every time: a configuration
# that failed for want of them leaves a cache behind that is no finished one.
test-sanitize:
	@tools/ensure-packages sanitize
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVK_SANITIZE=ON -DVK_TESTS=ON \
	  -DVK_SHARED_TESTDATA="$(SHARED_TESTDATA)" >/dev/null
	@tools/quiet-build build-sanitize
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  tools/run-tests build-sanitize

# A fresh play folder under build/ from the screens and the example node's character; the sources in
# the repository are never touched. Afterwards the reward total, when the duel was played.
play: build
	@tools/play build/vkarena build/play

bench: build-tests
	build/bench_idle_wait 10
	build/bench_door_wait build/link_probe 10 50
	build/bench_door_figures build/vkarena build/bench_echo_line screens examples 10
	build/bench_line_kinds build/vkarena build/bench_echo_line screens examples 10
	build/bench_wake_ways 2000
	build/bench_write_back build 10

# The fuzzers (clang's libFuzzer with ASan and UBSan), each for FUZZ_SECONDS (or FUZZ_RUNS runs), from the seed
# corpus in fuzz/corpus/ (new finds go to build-fuzz/corpus/, the seeds stay as they are).
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?=
FUZZ_JOBS ?= 1
FUZZERS = fuzz_text_items fuzz_drop_files fuzz_ansi fuzz_colour fuzz_number fuzz_telnet fuzz_keys fuzz_utf8 fuzz_door32 fuzz_cursor_report

fuzzers:
	@tools/ensure-packages fuzz
	@CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVK_FUZZ=ON >/dev/null
	@tools/quiet-build build-fuzz

fuzz: fuzzers
	@tools/fuzz "$(FUZZ_SECONDS)" "$(FUZZ_RUNS)" "$(FUZZ_JOBS)" $(FUZZERS)

# The release build installs: optimised and hardened as Debian builds its packages. What it put
# in place is recorded in build-release (install_manifest.txt, install-record.txt) for uninstall.
install:
	@tools/ensure-packages door
	@cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@tools/quiet-build build-release
	@tools/install build-release "$(DESTDIR)"

uninstall:
	@tools/uninstall build-release "$(PREFIX)" "$(DESTDIR)"

deb:
ifneq ($(ARCH),)
	@tools/cross deb $(ARCH)
else
	@tools/ensure-packages deb
	@cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DVK_DEBIAN=ON >/dev/null
	@tools/quiet-build build-deb
	@cd build-deb && cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }
	@lintian --fail-on error build-deb/vkarena_*.deb
	@ls build-deb/vkarena_*.deb
endif

# Installs the package on this machine, plays a door from a node directory with no screens of
# its own, reads the manual page, and removes the package again (as root). A vkarena package
# already installed is left alone: FORCE=1 runs the check anyway when a copy of that package is
# at hand to put it back afterwards.
FORCE ?=
deb-check: deb
	@FORCE="$(FORCE)" tools/deb-check build-deb

# [SECTION] Windows: cross-built with mingw-w64 (cmake/toolchain-mingw64.cmake and -mingw32),
# tested under Wine (README.md, "Testing").
WINDOWS_ARCHS ?= 64 32
windows:
	@tools/ensure-packages windows
	@for a in $(WINDOWS_ARCHS); do \
	  cmake --no-warn-unused-cli -S . -B build-win$$a -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw$$a.cmake \
	    -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null && \
	  tools/quiet-build build-win$$a --target vk_zip && ls build-win$$a/vkarena-*.zip || exit 1; \
	done

# The end-to-end test plays the same game with the Linux door (make build) to compare.
test-windows: build
	@tools/ensure-packages windows
	@SHARED_TESTDATA="$(SHARED_TESTDATA)" tools/windows-tests $(WINDOWS_ARCHS)

clean: clean-cross
	rm -rf build build-sanitize build-fuzz build-release build-deb build-win64 build-win32 \
	  build-win64-tests build-win32-tests

# [SECTION] Small machines: the door cross-built for ARM boards with Debian's cross compilers,
# each architecture in trees of its own (tools/cross). ARCH=arm64 or ARCH=armhf; none: both.
#   make deb ARCH=A          the board's package in build-deb-A, checked and tried in a root
#   make test-cross [ARCH=A] every test built for the board and run under qemu-user, then the package
#   make bench-cross [ARCH=A] each benchmark briefly under qemu-user, and the door's size
CROSS_ARCHES = $(or $(ARCH),arm64 armhf)
.PHONY: test-cross bench-cross clean-cross

test-cross:
	@for arch in $(CROSS_ARCHES); do SHARED_TESTDATA="$(SHARED_TESTDATA)" tools/cross test $$arch || exit 1; done

bench-cross:
	@for arch in $(CROSS_ARCHES); do tools/cross bench $$arch || exit 1; done

clean-cross:
	rm -rf build-cross-arm64 build-cross-armhf build-deb-arm64 build-deb-armhf
