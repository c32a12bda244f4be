# The user's commands. Each one installs and builds what is missing first.
PRESET ?= default
BUILD  := build/$(PRESET)
BIN    := $(BUILD)/skybus
JOBS   ?= $(shell nproc)

.PHONY: help setup build play test test-asan check demo bench clean

help:
	@echo "make play       build what is missing and start the game"
	@echo "make test       build and run every test"
	@echo "make check      the tests under AddressSanitizer/UBSan as well"
	@echo "make demo       the built-in demo session in a virtual window, screenshots in out/demo/"
	@echo "make bench      the benchmarks"
	@echo "make clean      remove the build folders"

setup:
	@scripts/setup $(PRESET)

build: setup

play: setup
	@scripts/play $(BIN)

test: setup
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

check: test
	@$(MAKE) --no-print-directory test PRESET=asan

demo: setup
	@scripts/play --demo $(BIN)

bench: setup
	@scripts/bench $(BUILD)

clean:
	rm -rf build
