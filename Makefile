# Short commands for the door. `make` builds build/vkarena; `make test` builds and runs every
# test; `make test-sanitize` runs them again under AddressSanitizer and UBSan; `make play` starts
# a local game.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build test test-sanitize play bench fuzz clean

all: build

build:
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS) -- --no-print-directory

# Every test, then the fuzzers briefly (they need clang; without it they are skipped, loudly).
test: build
	cd build && ctest --output-on-failure -j $(JOBS)
	@if command -v clang++ >/dev/null 2>&1; then $(MAKE) --no-print-directory fuzz FUZZ_SECONDS=3; \
	else echo "clang++ is not installed: the fuzzers were skipped"; fi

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
	build/bench_door_figures build/vkarena build/bench_echo_line screens sample 10

# The fuzzers (clang's libFuzzer with ASan and UBSan), each for FUZZ_SECONDS, from the seed
# corpus in fuzz/corpus/ (new finds go to build-fuzz/corpus/, the seeds stay as they are).
FUZZ_SECONDS ?= 60
FUZZERS = fuzz_text_items fuzz_drop_files fuzz_ansi fuzz_colour fuzz_number

build-fuzz/CMakeCache.txt:
	@CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVK_FUZZ=ON >/dev/null

fuzz: build-fuzz/CMakeCache.txt
	@cmake --build build-fuzz -j $(JOBS) -- --no-print-directory >/dev/null
	@set -e; for f in $(FUZZERS); do \
	  name=$${f#fuzz_}; out=$(CURDIR)/build-fuzz; mkdir -p $$out/corpus/$$name; \
	  echo "== $$f for $(FUZZ_SECONDS) s"; \
	  $$out/$$f -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -timeout=10 \
	    -artifact_prefix=$$out/$$f- $$out/corpus/$$name $(CURDIR)/fuzz/corpus/$$name 2>&1 \
	    | grep -E "^#[0-9]+.*DONE|ERROR|SUMMARY|Done [0-9]+ runs" || true; \
	  if ls build-fuzz/$$f-crash-* build-fuzz/$$f-leak-* build-fuzz/$$f-timeout-* >/dev/null 2>&1; then \
	    echo "$$f found a fault: see build-fuzz/$$f-*"; exit 1; fi; \
	done

clean:
	rm -rf build build-sanitize build-fuzz
