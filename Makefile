# Thin wrappers over CMake. `make` (or `make build`) builds the game and the
# level tools; `make play` builds and starts the game; `make test` builds the
# sanitizer build and runs every test. Each installs the Debian packages it
# needs first when they are missing.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# No "Entering/Leaving directory" lines, here or in CMake's own makefiles.
MAKEFLAGS += --no-print-directory

.DEFAULT_GOAL := build
.PHONY: play build test test-build deps deps-play clean fuzz fuzz-build bench bench-web web serve test-web test-arm format-check format

# Building and playing need only the compiler, CMake, pkg-config and SDL;
# the tests, benchmarks and end-to-end checks need the rest.
deps-play:
	@PROFILE=play ./scripts/install-deps

deps:
	@./scripts/install-deps

build: deps-play
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DROLLAWAY_TESTS=OFF >/dev/null
	@cmake --build build -j $(JOBS)
	@echo
	@echo "Built in build/:"
	@echo "  build/rollaway     the game; play it from data/ (cd data && ../build/rollaway), or: make play"
	@echo "  build/levelcheck   checks level files:   build/levelcheck data/level*.txt"
	@echo "  build/levelsolve   finds a way through:  build/levelsolve --coins data/level1.txt"
	@echo "  build/makeart, build/snapshot   make the images and pictures"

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

# The C++ sources laid out as .clang-format says (CI checks it); `make
# format` lays them out so.
format-check: deps
	./scripts/format-check

format: deps
	./scripts/format-check --fix

# The fuzzers (clang, libFuzzer, ASan, UBSan) of the level, records and run
# readers. `make fuzz SECONDS=N` runs each for N seconds (default 60) from its
# seeds (fuzz/corpus, fuzz/records-corpus, fuzz/run-corpus); new inputs
# go to build-fuzz/corpus and anything it finds to build-fuzz/crash-* etc.
# FORKS=N runs N fuzzing processes side by side.
SECONDS ?= 60
FORKS ?= 1

fuzz-build:
	@WITH_FUZZ=1 ./scripts/install-deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DROLLAWAY_FUZZ=ON -DROLLAWAY_SANITIZE=ON -DROLLAWAY_TESTS=OFF \
		"-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -fsanitize-coverage-ignorelist=$(CURDIR)/fuzz/coverage-ignore.txt"
	cmake --build build-fuzz -j $(JOBS) --target level_fuzz records_fuzz run_fuzz

fuzz: fuzz-build
	mkdir -p build-fuzz/corpus
	./build-fuzz/level_fuzz -max_total_time=$(SECONDS) -timeout=10 -rss_limit_mb=4096 \
		$(if $(filter-out 1,$(FORKS)),-fork=$(FORKS)) -dict=fuzz/level.dict -artifact_prefix=build-fuzz/ \
		-print_final_stats=1 build-fuzz/corpus fuzz/corpus
	mkdir -p build-fuzz/records-corpus
	./build-fuzz/records_fuzz -max_total_time=$(SECONDS) -timeout=10 -rss_limit_mb=4096 \
		-artifact_prefix=build-fuzz/records- -print_final_stats=1 build-fuzz/records-corpus fuzz/records-corpus
	mkdir -p build-fuzz/run-corpus
	./build-fuzz/run_fuzz -max_total_time=$(SECONDS) -timeout=10 -rss_limit_mb=4096 \
		$(if $(filter-out 1,$(FORKS)),-fork=$(FORKS)) -dict=fuzz/run.dict -artifact_prefix=build-fuzz/run- \
		-print_final_stats=1 build-fuzz/run-corpus fuzz/run-corpus

# Release build of the benchmarks in build-bench/; runs each three times and
# prints the figures and a table of the fastest runs with the ratios (tunnel /
# baseline and so on). BENCH_ARGS passes more flags, e.g.
# BENCH_ARGS="--benchmark_filter=tunnel --benchmark_repetitions=10".
bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DROLLAWAY_BENCH=ON -DROLLAWAY_TESTS=OFF
	cmake --build build-bench -j $(JOBS) --target rollaway_bench
	./build-bench/rollaway_bench --data data --benchmark_repetitions=3 \
		--benchmark_report_aggregates_only=true $(BENCH_ARGS)

# The page's pass in headless chromium per shipped level, beside the native
# portable frame of the same run (scripts/bench-web; REPLAY=1 also compares
# every level's replayed frames with the desktop's).
bench-web: deps
	@WITH_WEB=1 ./scripts/install-deps
	JOBS=$(JOBS) ./scripts/bench-web

# The browser build in build-web/ (Debian's emscripten), the page to publish in
# build-web/site/; `make serve` shows it on http://127.0.0.1:$(PORT)/ and
# nowhere else. `make test-web` installs the
# browser and runs the browser test alone (also part of `make test` once
# emscripten and chromium are there).
PORT ?= 8000

web:
	@WITH_WEB=1 ./scripts/install-deps
	JOBS=$(JOBS) ./scripts/build-web build-web
	@echo "The page to publish, and nothing else: build-web/site/ (make serve shows it)"

serve: web
	python3 -m http.server --bind 127.0.0.1 --directory build-web/site $(PORT)

test-web:
	@WITH_WEB=1 ./scripts/install-deps
	$(MAKE) test-build
	cd build-test && ctest --output-on-failure -R '^browser$$'

clean:
	rm -rf build build-test build-bench build-fuzz build-web build-deb build-armel build-armhf build-armel-bench build-armhf-bench build-bench-portable

# Installing. `make install` builds build/ and installs it under PREFIX
# (default /usr/local; DESTDIR=D stages it in D for packaging):
# PREFIX/games/rollaway, PREFIX/bin/levelcheck and levelsolve,
# PREFIX/share/games/rollaway, the menu entry, icons and manual pages.
# `make deb` builds the Debian package into build-deb/ (scripts/make-deb).
PREFIX ?= /usr/local

.PHONY: install deb

install: build
	DESTDIR=$(DESTDIR) cmake --install build --prefix $(PREFIX)

deb: deps
	JOBS=$(JOBS) ./scripts/make-deb build-deb
