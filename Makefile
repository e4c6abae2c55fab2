# make run: build and start the desktop app. make test: build and pass every test.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
# Checkouts in different folders share the compiler cache: paths are hashed relative to the tree.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# The Node.js that scripts/setup-deps.sh fetched where the system's does not fit the lockfiles.
export PATH := $(CURDIR)/.toolchain/node/bin:$(PATH)
# The sanitizer build finds memory and undefined-behaviour faults that a plain build hides.
TEST_PRESET ?= asan

.PHONY: all deps frontend build run test test-fresh check-format build-default test-cpp test-frontend bench fuzz format clean

all: build

deps:
	@bash scripts/setup-deps.sh

frontend: deps
	cd frontend && npm run build

# The application alone: the test suites and benchmarks are not needed to run it.
build: deps frontend
	cmake --preset default
	cmake --build --preset default -j $(JOBS) --target tamsu

run: build
	./build/default/app/tamsu

# The C++ suite runs last: its closing line sums up the run. The optimised build of `make run`
# is compiled too, since the optimiser warns where the sanitizer build does not.
test: deps
	$(MAKE) check-format test-frontend build-default fuzz test-cpp

# Set-up on a bare Debian 12 in a chroot (root, the network to Debian's mirror and the npm registry,
# and time: see the README). Not part of `make test`.
test-fresh:
	bash scripts/test-fresh-debian.sh

build-default:
	cmake --preset default
	cmake --build --preset default -j $(JOBS) --target tamsu

check-format:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

test-cpp:
	cmake --preset $(TEST_PRESET)
	cmake --build --preset $(TEST_PRESET) -j $(JOBS)
	ctest --preset $(TEST_PRESET) -j $(JOBS)

test-frontend:
	cd frontend && npm run check && npm run build && npm test && npm run test:browser

bench: build
	cmake --build --preset default -j $(JOBS)
	@for program in build/default/bench/bench_*; do "$$program"; done
	cd frontend && npx vite-node ../bench/bench_file_preview.ts
	cd frontend && ../scripts/with-virtual-display.sh npx vite-node ../bench/bench_terminal_output.ts
	cd frontend && npx vitest run --project bench

# libFuzzer targets, built with clang apart from the main build, run side by side for
# FUZZ_SECONDS each. A crash leaves its input in build/fuzz/ and fails the target.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := preview_request json
fuzz: deps
	cmake -S tests/fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-19 -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/fuzz -j $(JOBS)
	@pids=(); for target in $(FUZZ_TARGETS); do \
	  mkdir -p build/fuzz/corpus/$$target; \
	  build/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=build/fuzz/$$target- \
	    build/fuzz/corpus/$$target tests/fuzz/seeds/$$target > build/fuzz/$$target.log 2>&1 & pids+=($$!); \
	done; \
	status=0; index=0; for target in $(FUZZ_TARGETS); do \
	  if wait $${pids[$$index]}; then echo "fuzz $$target: $$(grep -o 'Done [0-9]* runs' build/fuzz/$$target.log)"; \
	  else status=1; echo "fuzz $$target: FAILED"; tail -n 40 build/fuzz/$$target.log; fi; \
	  index=$$((index + 1)); \
	done; exit $$status

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
	cd frontend && npm run format

clean:
	rm -rf build frontend/dist
