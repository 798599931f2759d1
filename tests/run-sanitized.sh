#!/usr/bin/env bash
# Builds the in-process unit tests of the viewer with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs them: the viewer
# frees and replaces records shared by several lists, which only a
# sanitizer checks thoroughly. Any report fails the run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${SANITIZE_BUILD:-$top/build/asan-tree}
targets=(veldrim_viewer_test)
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELDRIM_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for t in "${targets[@]}"; do
  if "$build/tests/$t" --gtest_brief=1 >"$build/$t.log" 2>&1; then
    echo "sanitized: $t: $(grep -E '^\[  PASSED  \]' "$build/$t.log" | tail -1)"
  else
    echo "sanitized: $t FAILED (log: $build/$t.log)"
    tail -40 "$build/$t.log"
    exit 1
  fi
done
