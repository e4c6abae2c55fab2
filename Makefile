# make run: build and start the desktop app. make test: build and pass every test.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
# Checkouts in different folders share the compiler cache: paths are hashed relative to the tree.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# The sanitizer build finds memory and undefined-behaviour faults that a plain build hides.
TEST_PRESET ?= asan

.PHONY: all deps frontend build run test check-format build-default test-cpp test-frontend bench format clean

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
	$(MAKE) check-format test-frontend build-default test-cpp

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

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
	cd frontend && npm run format

clean:
	rm -rf build frontend/dist
