#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each one:
#   run-fuzz.sh short   a fixed number of inputs per target (make test)
#   run-fuzz.sh long    about a minute per target (make fuzz)
# A crash, leak, undefined behaviour, hang or out-of-memory fails the run.
set -euo pipefail
mode=${1:-short}
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${FUZZ_BUILD:-$top/build/fuzz-tree}
runs=${FUZZ_RUNS:-20000}
secs=${FUZZ_SECONDS:-60}

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is missing (tests/setup-peers.sh installs it)" >&2
  exit 1
fi
cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELDRIM_FUZZ=ON -DVELDRIM_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target make_fuzz_seeds \
  $(cd "$top/tests/fuzz" && ls *_fuzz.cpp | sed 's/\.cpp$//') >/dev/null

seeds=$build/seeds
rm -rf "$seeds"
"$build/fuzz/make_fuzz_seeds" "$seeds"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The targets run side by side; each reports its number of inputs.
run_target() {
  local target=$1 corpus=$build/corpus/$1 log=$build/$1.log
  mkdir -p "$corpus"
  local limit
  if [ "$mode" = long ]; then limit=-max_total_time="$secs"; else limit=-runs="$runs"; fi
  if (cd "$build" && "$build/fuzz/$target" "$limit" -timeout=10 -rss_limit_mb=2048 \
        -max_len=70000 -artifact_prefix="$build/$target-" "$corpus" "$seeds/$target") >"$log" 2>&1; then
    echo "fuzz: $target: $(grep -E '^Done [0-9]+ runs' "$log" | tail -1)"
  else
    echo "fuzz: $target FAILED (log: $log)"
    tail -40 "$log"
    return 1
  fi
}

pids=()
for target in $(cd "$top/tests/fuzz" && ls *_fuzz.cpp | sed 's/\.cpp$//'); do
  run_target "$target" &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
