# The user's commands. Each one installs and builds what is missing first.
PRESET ?= default
BUILD  := build/$(PRESET)
BIN    := $(BUILD)/skybus
JOBS   ?= $(shell nproc)
# The build tool under cmake would otherwise name every folder it enters and leaves.
MAKEFLAGS += --no-print-directory

.PHONY: help setup build play test test-asan check sanitize fuzz soak demo bench bench-peers bench-web clean web web-demo

help:
	@echo "make play       build what is missing and start the game"
	@echo "make test       build and run every test"
	@echo "make check      the tests under AddressSanitizer/UBSan and ThreadSanitizer, and short fuzz runs"
	@echo "make fuzz       the fuzzers for FUZZ_SECONDS each (default 60)"
	@echo "make soak       an hour of simulated play: memory growth, error lines, leaks"
	@echo "make demo       the built-in demo session in a virtual window, screenshots in out/demo/"
	@echo "make bench      the benchmarks"
	@echo "make bench-peers  skybus beside a peer game (installed from Debian if missing), interleaved"
	@echo "make web        the browser version, served on http://127.0.0.1:$(WEB_PORT)/"
	@echo "make web-demo   the demo in headless Chromium, screenshots in out/web-test/"
	@echo "make bench-web  the browser version's download, first frame and frame time beside the desktop's"
	@echo "make clean      remove the build folders"

setup:
	@scripts/setup $(PRESET)

build: setup

play: setup
	@scripts/play $(BIN)

test: setup
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

# Everything here may use clang (the fuzzers); `make test` stays with the default compiler.
FUZZ_BUILD   := build/fuzz
FUZZ_SECONDS ?= 60

check: test sanitize

# The sanitizer half of `make check` on its own (CI runs `make test` first).
sanitize:
	@scripts/setup asan
	@# All tests, the window tests among them, run with leak checks.
	@cd build/asan && ctest --output-on-failure -j $(JOBS) --timeout 900
	@# The advertising SDK hands its events over from its own thread: those tests under TSan.
	@[ -f build/tsan/CMakeCache.txt ] || cmake --preset tsan >/dev/null
	@cmake --build build/tsan -j $(JOBS) --target test_ads test_services
	@build/tsan/tests/test_ads --gtest_brief=1 && build/tsan/tests/test_services --gtest_brief=1
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=5

fuzz:
	@scripts/setup --packages-only fuzz
	@[ -f $(FUZZ_BUILD)/CMakeCache.txt ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYBUS_SANITIZE=ON -DSKYBUS_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target skybus_fuzzers
	@fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Release build for the memory figures, then the sanitizer build for leaks.
soak: setup
	@SKYBUS_SOAK_SECONDS=3600 $(BUILD)/bench/bench_soak
	@scripts/setup asan
	@SKYBUS_SOAK_SECONDS=3600 build/asan/bench/bench_soak

demo: setup
	@scripts/play --demo $(BIN)

bench: setup
	@scripts/bench $(BUILD)

bench-peers: setup
	@scripts/setup --packages-only --list scripts/packages-peers.txt
	@xvfb-run -a -s "-screen 0 1280x720x24" $(BUILD)/bench/bench_peers

WEB_PORT ?= 8080

web:
	@scripts/web-build
	@echo "skybus in the browser: http://127.0.0.1:$(WEB_PORT)/index.html (Ctrl+C stops)"
	@python3 -m http.server --bind 127.0.0.1 --directory build/web $(WEB_PORT)

web-demo:
	@web/test/run --demo-only

bench-web:
	@bench/web-figures $(RUNS)

clean:
	rm -rf build
