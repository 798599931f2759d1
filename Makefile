# Wraps CMake: `make` builds into build/, programs in build/bin/.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all configure test deps demo bench bench-scan bench-decode bench-fettle bench-loading fuzz fuzz-short sanitized clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

deps:
	bash tests/setup-peers.sh

# The short fuzz runs and the sanitized viewer tests come first so that
# ctest's summary closes the output.
# A missing test peer fails its tests here rather than skipping them.
test: export VELDRIM_REQUIRE_PEERS := 1
test: deps all fuzz-short sanitized
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

fuzz-short:
	bash tests/fuzz/run-fuzz.sh short

sanitized:
	bash tests/run-sanitized.sh

demo: all
	bash tests/demo/run-demo.sh $(BUILD)

# Every benchmark, one after the other; bench-scan, bench-decode,
# bench-fettle and bench-loading run one.
bench: all
	bash tests/bench/run-bench.sh $(BUILD)
	bash tests/bench/run-decode-bench.sh $(BUILD)
	bash tests/bench/run-fettle-bench.sh $(BUILD)
	bash tests/bench/run-loading-bench.sh $(BUILD)

bench-scan: all
	bash tests/bench/run-bench.sh $(BUILD)

bench-decode: all
	bash tests/bench/run-decode-bench.sh $(BUILD)

bench-fettle: all
	bash tests/bench/run-fettle-bench.sh $(BUILD)

bench-loading: all
	bash tests/bench/run-loading-bench.sh $(BUILD)

fuzz:
	bash tests/fuzz/run-fuzz.sh long

clean:
	rm -rf $(BUILD)
