# Thin wrappers over CMake. `make play` builds and starts the game;
# `make test` builds the sanitizer build and runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: play build test test-build deps clean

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

clean:
	rm -rf build build-test build-bench build-fuzz
