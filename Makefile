# Wraps CMake: `make` builds into build/, programs in build/bin/.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all configure test deps demo bench bench-scan bench-decode fuzz fuzz-short clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

deps:
	bash tests/setup-peers.sh

# The short fuzz runs come first so that ctest's summary closes the output.
test: deps all fuzz-short
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

fuzz-short:
	bash tests/fuzz/run-fuzz.sh short

demo: all
	bash tests/demo/run-demo.sh $(BUILD)

# Both benchmarks, one after the other; bench-scan and bench-decode run one.
bench: all
	bash tests/bench/run-bench.sh $(BUILD)
	bash tests/bench/run-decode-bench.sh $(BUILD)

bench-scan: all
	bash tests/bench/run-bench.sh $(BUILD)

bench-decode: all
	bash tests/bench/run-decode-bench.sh $(BUILD)

fuzz:
	bash tests/fuzz/run-fuzz.sh long

clean:
	rm -rf $(BUILD)
