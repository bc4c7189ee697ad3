# Quillkit: `make` builds, `make test` builds and runs every test, `make run` builds
# what the main job runs (the programs, name tables and examples, not the tests) and
# starts it, `make install` installs the built suite (PREFIX, default /usr/local, and
# DESTDIR as usual). Missing Debian packages are installed when run as root.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all build configure test run install deb deps test-deps clean fuzz

all: build

deps:
	@scripts/ensure-deps build

test-deps:
	@scripts/ensure-deps test

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

test: test-deps build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target runnable -- --no-print-directory
	@BUILD=$(BUILD) scripts/run-main

install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target runnable -- --no-print-directory
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package of the whole suite, in $(BUILD)/package/.
deb: configure
	@cmake --build $(BUILD) -j $(JOBS) --target runnable -- --no-print-directory
	@cd $(BUILD) && cpack -G DEB >/dev/null && ls package/*.deb

# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# FUZZ_SECONDS (at most 8 at once, at low priority); logs in build-fuzz/logs/.
FUZZ_SECONDS ?= 600
fuzz:
	@JOBS=$(JOBS) tests/fuzz/run $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD)
