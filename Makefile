# Wraps CMake: `make` builds into build/, programs in build/bin/.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all configure test deps demo bench fuzz clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

deps:
	bash tests/setup-peers.sh

test: deps all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 900

demo: all
	bash tests/demo/run-demo.sh $(BUILD)

bench: all
	bash tests/bench/run-bench.sh $(BUILD)

fuzz:
	bash tests/fuzz/run-fuzz.sh long

clean:
	rm -rf $(BUILD)
