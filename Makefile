# Short commands for the door.
#   make / make play     the door alone (a compiler, CMake and make)
#   make test            every test, then the fuzzers briefly; installs what they need
#   make test-sanitize   every test again under AddressSanitizer and UBSan
#   make bench           the benchmarks
#   make fuzz            the fuzzers, FUZZ_SECONDS each (FUZZ_RUNS=n FUZZ_JOBS=j: n runs each, j at once)
#   make install         the door, its screens, manual page and guide (PREFIX, DESTDIR)
#   make deb             a Debian package, checked with lintian; make deb-check installs it

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
export JOBS

PREFIX ?= /usr/local
DESTDIR ?=
# Shared test material (real ANSI art) beside the checkout, where there is some.
SHARED_TESTDATA ?= $(wildcard $(abspath $(CURDIR)/../shared/testdata))

.PHONY: all build build-tests test test-sanitize play bench fuzzers fuzz install deb deb-check clean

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

# Every test, then the fuzzers briefly (they need clang), then the verdict.
test: build-tests fuzzers
	@tools/run-tests build --fuzz $(FUZZERS)

# Each tree is configured once its packages are there, and again every time: a configuration
# that failed for want of them leaves a cache behind that is no finished one.
test-sanitize:
	@tools/ensure-packages sanitize
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVK_SANITIZE=ON -DVK_TESTS=ON \
	  -DVK_SHARED_TESTDATA="$(SHARED_TESTDATA)" >/dev/null
	@tools/quiet-build build-sanitize
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  tools/run-tests build-sanitize

# A fresh play folder under build/ from the screens and the sample character; the sources in
# the repository are never touched.
play: build
	@rm -rf build/play && mkdir -p build/play
	@cp screens/*.ans sample/node.dat sample/node3.def build/play/
	@cd build/play && ../vkarena
	@echo "The record is build/play/node3.def; its reward total is now $$(sed -n 10p build/play/node3.def | tr -d ' \r')."

bench: build-tests
	build/bench_idle_wait 10
	build/bench_door_wait build/link_probe 10 50
	build/bench_door_figures build/vkarena build/bench_echo_line screens sample 10
	build/bench_line_kinds build/vkarena build/bench_echo_line screens sample 10

# The fuzzers (clang's libFuzzer with ASan and UBSan), each for FUZZ_SECONDS (or FUZZ_RUNS runs), from the seed
# corpus in fuzz/corpus/ (new finds go to build-fuzz/corpus/, the seeds stay as they are).
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?=
FUZZ_JOBS ?= 1
FUZZERS = fuzz_text_items fuzz_drop_files fuzz_ansi fuzz_colour fuzz_number

fuzzers:
	@tools/ensure-packages fuzz
	@CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVK_FUZZ=ON >/dev/null
	@tools/quiet-build build-fuzz

fuzz: fuzzers
	@tools/fuzz "$(FUZZ_SECONDS)" "$(FUZZ_RUNS)" "$(FUZZ_JOBS)" $(FUZZERS)

# The release build installs: optimised and hardened as Debian builds its packages.
install:
	@tools/ensure-packages door
	@cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@tools/quiet-build build-release
	@DESTDIR=$(DESTDIR) cmake --install build-release >/dev/null
	@echo "installed under $(DESTDIR)$(PREFIX): bin/vkarena, share/vkarena, share/man/man6/vkarena.6, share/doc/vkarena"

deb:
	@tools/ensure-packages deb
	@cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DVK_DEBIAN=ON >/dev/null
	@tools/quiet-build build-deb
	@cd build-deb && cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }
	@lintian --fail-on error build-deb/vkarena_*.deb
	@ls build-deb/vkarena_*.deb

# Installs the package on this machine, plays a door from a node directory with no screens of
# its own, reads the manual page, and removes the package again (root, or sudo).
deb-check: deb
	@tools/deb-check build-deb

clean:
	rm -rf build build-sanitize build-fuzz build-release build-deb
