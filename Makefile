# Thin wrappers over CMake. `make play` builds and starts the game;
# `make test` builds the sanitizer build and runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: play build test test-build deps clean fuzz fuzz-build bench test-arm

deps:
	@./scripts/install-deps

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DROLLAWAY_TESTS=OFF
	cmake --build build -j $(JOBS)

play: build
	cd data && ../build/rollaway

test-build: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROLLAWAY_SANITIZE=ON
	cmake --build build-test -j $(JOBS)

test: test-build
	cd build-test && ctest --output-on-failure -j $(JOBS)

# The handset build: 32-bit ARM Linux (ARCH=armel, the handset's ABI, or
# ARCH=armhf) in build-$(ARCH)/, every test run under qemu-arm.
ARCH ?= armel

test-arm:
	JOBS=$(JOBS) ./scripts/cross-arm $(ARCH)

# The level fuzzer (clang, libFuzzer, ASan, UBSan). `make fuzz SECONDS=N`
# runs it for N seconds (default 60) from the seeds in fuzz/corpus; new inputs
# go to build-fuzz/corpus and anything it finds to build-fuzz/crash-* etc.
# FORKS=N runs N fuzzing processes side by side.
SECONDS ?= 60
FORKS ?= 1

fuzz-build:
	@WITH_FUZZ=1 ./scripts/install-deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DROLLAWAY_FUZZ=ON -DROLLAWAY_SANITIZE=ON -DROLLAWAY_TESTS=OFF \
		"-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=$(CURDIR)/fuzz/coverage-ignore.txt"
	cmake --build build-fuzz -j $(JOBS) --target level_fuzz

fuzz: fuzz-build
	mkdir -p build-fuzz/corpus
	./build-fuzz/level_fuzz -max_total_time=$(SECONDS) -timeout=10 -rss_limit_mb=4096 \
		$(if $(filter-out 1,$(FORKS)),-fork=$(FORKS)) -dict=fuzz/level.dict -artifact_prefix=build-fuzz/ \
		-print_final_stats=1 build-fuzz/corpus fuzz/corpus

# Release build of the benchmarks in build-bench/; runs each three times and
# prints the figures and a table of the fastest runs with the ratios (tunnel /
# baseline and so on). BENCH_ARGS passes more flags, e.g.
# BENCH_ARGS="--benchmark_filter=tunnel --benchmark_repetitions=10".
bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DROLLAWAY_BENCH=ON -DROLLAWAY_TESTS=OFF
	cmake --build build-bench -j $(JOBS) --target rollaway_bench
	./build-bench/rollaway_bench --data data --benchmark_repetitions=3 \
		--benchmark_report_aggregates_only=true $(BENCH_ARGS)

clean:
	rm -rf build build-test build-bench build-fuzz build-armel build-armhf build-armel-bench build-armhf-bench build-bench-portable
