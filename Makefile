# Quillkit: `make` builds, `make test` builds and runs every test, `make run` builds
# and starts the main job. Missing Debian packages are installed when run as root.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test run deps test-deps clean fuzz

all: build

deps:
	@scripts/ensure-deps build

test-deps:
	@scripts/ensure-deps test

build: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

test: test-deps build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@BUILD=$(BUILD) scripts/run-main

# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# FUZZ_SECONDS (at most 8 at once, at low priority); logs in build-fuzz/logs/.
FUZZ_SECONDS ?= 600
fuzz:
	@JOBS=$(JOBS) tests/fuzz/run $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD)
