#!/usr/bin/env bash
# The repair tool's benchmark (not a test; never timed in CI).
#
#   bash tests/bench/run-fettle-bench.sh <build dir>
#
# Makes a UUE base of BENCH_OLD_INDEXES index files (20,000 by default),
# each with one section file, and times Fettle CHECK -Check and CHECK on it
# (target: seconds, within 10 s each). Work files go to <build dir>/bench-fettle
# (or $VELDRIM_BENCH_DIR) and are removed at the end unless BENCH_KEEP=1.
set -euo pipefail
shopt -s inherit_errexit

BUILD=$(cd "${1:-build}" && pwd)
WORK=${VELDRIM_BENCH_DIR:-$BUILD/bench-fettle}
INDEXES=${BENCH_OLD_INDEXES:-20000}
FETTLE=$BUILD/bin/Fettle
GEN=$BUILD/bin/make_bench_inbound
for program in "$FETTLE" "$GEN"; do
  [ -x "$program" ] || { echo "run-fettle-bench: $program is missing; build first (make)" >&2; exit 1; }
done

. "$(dirname "${BASH_SOURCE[0]}")/bench-lib.sh"

rm -rf "$WORK"
mkdir -p "$WORK/base" "$WORK/bad"
cat > "$WORK/VELDRIM.CFG" <<CFG
UUE_PATH  $WORK/base/
BAD_PATH  $WORK/bad/
LOGFILE   $WORK/fettle.log
LOGGING   NORM
CFG
echo "== A base of $INDEXES index files"
"$GEN" base "$WORK/base/" "$INDEXES"

run_fettle() {
  local t0 t1
  sync
  t0=$(now)
  VELDRIM_DIR="$WORK" "$FETTLE" "$@" -Quiet || { echo "run-fettle-bench: Fettle $* failed" >&2; return 1; }
  sync
  t1=$(now)
  span "$t0" "$t1"
}

CHECK_ONLY=$(run_fettle CHECK -Check)
CHECK=$(run_fettle CHECK)
tr -d '\r' < "$WORK/fettle.log" | grep -E "Indexes: good" | tail -1 || true

echo
echo "Fettle CHECK -Check, $INDEXES indexes:  ${CHECK_ONLY} s  (target 10 s: $(within "$CHECK_ONLY" 10))"
echo "Fettle CHECK, $INDEXES indexes:         ${CHECK} s  (target 10 s: $(within "$CHECK" 10))"

[ "${BENCH_KEEP:-0}" = 1 ] || rm -rf "$WORK"
