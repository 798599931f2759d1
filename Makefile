# Wraps CMake: `make` builds into build/, programs in build/bin/.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all configure test deps deps-build demo install bench bench-scan bench-decode bench-fettle bench-loading fuzz fuzz-short sanitized clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

deps:
	bash tests/setup-peers.sh

# Only what the build needs, for make demo on a fresh machine.
deps-build:
	bash tests/setup-peers.sh build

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

# The build runs after the install step, also under make -j.
demo: deps-build
	$(MAKE) all
	bash tests/demo/run-demo.sh $(BUILD)

# The programs and the example files into a node's program directory:
#   make install NODE=/srv/fido/veldrim [DESTDIR=...]
# The programs are replaced; an example file already there in any case (an
# edited VELDRIM.CFG above all) is kept, for the programs find it so.
PROGRAMS = scan decode Fettle Glimmer Latchet Tamsick Snubber
EXAMPLES = VELDRIM.CFG COMPRESS.LST TIC.TPL HATCH.TPL
install: all
	@test -n "$(NODE)" || { echo "make install NODE=<program directory>, e.g. NODE=/srv/fido/veldrim" >&2; exit 2; }
	install -d "$(DESTDIR)$(NODE)"
	install -m 0755 $(addprefix $(BUILD)/bin/,$(PROGRAMS)) "$(DESTDIR)$(NODE)/"
	@for f in $(EXAMPLES); do \
	  old=$$(find "$(DESTDIR)$(NODE)" -maxdepth 1 -iname "$$f" -print -quit); \
	  if [ -n "$$old" ]; then echo "kept $$old"; \
	  else install -m 0644 "examples/$$f" "$(DESTDIR)$(NODE)/$$f" && echo "installed $(DESTDIR)$(NODE)/$$f"; fi; \
	done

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
