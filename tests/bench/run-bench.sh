#!/usr/bin/env bash
# The scanner benchmark (not a test; never timed in CI).
#
#   bash tests/bench/run-bench.sh <build dir>
#
# Generates an inbound of about 200 MB of packets (BENCH_FILES files in three
# sections each, mixed with BENCH_PLAIN plain messages), then from one run
# prints:
#   - scan's wall time over the time of `cp -r` of the same inbound into the
#     base's file system (target: within 2x); both until their data is on
#     disk (a sync closes each timing, as scan syncs what it rewrites);
#   - the time per 1,000 sections into an empty base and into a base that
#     already holds 20,000 index files (target: within 1.5x of each other);
#   - the viewer's LoadBase over 20,000 index files and 2,000 queue files
#     with fresh caches (target: under 1 s) and without caches (target:
#     within 3x of a listing plus one read of every index file).
# Work files go to <build dir>/bench (or $VELDRIM_BENCH_DIR) and are removed
# at the end unless BENCH_KEEP=1.
set -euo pipefail
shopt -s inherit_errexit

BUILD=$(cd "${1:-build}" && pwd)
WORK=${VELDRIM_BENCH_DIR:-$BUILD/bench}
FILES=${BENCH_FILES:-1000}
PLAIN=${BENCH_PLAIN:-29000}
OLD_INDEXES=${BENCH_OLD_INDEXES:-20000}
SCAN=$BUILD/bin/scan
GEN=$BUILD/bin/make_bench_inbound
for program in "$SCAN" "$GEN" "$BUILD/bin/bench_loading"; do
  [ -x "$program" ] || { echo "run-bench: $program is missing; build first (make)" >&2; exit 1; }
done

now() { date +%s.%N; }
span() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
per1000() { awk -v t="$1" -v n="$2" 'BEGIN { printf "%.3f", t * 1000 / n }'; }
within() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b ? "met" : "NOT met") }'; }

rm -rf "$WORK"
mkdir -p "$WORK/source"
echo "== Generating the inbound ($FILES files in $((FILES * 3)) sections, $PLAIN plain messages)"
"$GEN" inbound "$WORK/source" "$FILES" "$PLAIN"
SECTIONS=$((FILES * 3))
du -sh "$WORK/source"

# One node: program directory with VELDRIM.CFG, inbound, base.
make_node() {
  local node=$1
  mkdir -p "$node/base" "$node/bad"
  cp -r "$WORK/source" "$node/inbound"
  cat > "$node/VELDRIM.CFG" <<EOF
UUE_PATH  $node/base/
BAD_PATH  $node/bad/
PKT_PATH  $node/inbound/
LOGFILE   $node/scan.log
LOGGING   NORM
EOF
}

# The run's totals line from the log (CR LF lines).
run_totals() { tr -d '\r' < "$1/scan.log" | grep -E " UUE$" | tail -1 || true; }

run_scan() {
  local node=$1 t0 t1
  sync
  t0=$(now)
  VELDRIM_DIR="$node" "$SCAN" -Quiet || { echo "run-bench: scan failed in $node" >&2; return 1; }
  sync
  t1=$(now)
  span "$t0" "$t1"
}

echo "== cp -r of the inbound"
sync
t0=$(now)
cp -r "$WORK/source" "$WORK/copy"
sync
t1=$(now)
COPY=$(span "$t0" "$t1")
rm -rf "$WORK/copy"

echo "== scan into an empty base"
make_node "$WORK/empty"
EMPTY=$(run_scan "$WORK/empty")
run_totals "$WORK/empty"
rm -rf "$WORK/empty/inbound"

echo "== scan into a base of $OLD_INDEXES index files"
make_node "$WORK/full"
"$GEN" base "$WORK/full/base/" "$OLD_INDEXES"
FULL=$(run_scan "$WORK/full")
run_totals "$WORK/full"

PER_EMPTY=$(per1000 "$EMPTY" "$SECTIONS")
PER_FULL=$(per1000 "$FULL" "$SECTIONS")
COPY_RATIO=$(ratio "$EMPTY" "$COPY")
GROWTH=$(ratio "$PER_FULL" "$PER_EMPTY")

echo
echo "cp -r of the inbound:               ${COPY} s"
echo "scan, empty base:                   ${EMPTY} s"
echo "scan / copy:                        ${COPY_RATIO}x  (target 2x: $(within "$COPY_RATIO" 2))"
echo "per 1,000 sections, 0 indexes:      ${PER_EMPTY} s"
echo "per 1,000 sections, $OLD_INDEXES indexes:  ${PER_FULL} s"
echo "growth with the base:               ${GROWTH}x  (target 1.5x: $(within "$GROWTH" 1.5))"

echo
echo "== viewer: loading a base of ${BENCH_VIEWER_INDEXES:-20000} index files and ${BENCH_VIEWER_QUEUES:-2000} queue files"
"$BUILD/bin/bench_loading" "$WORK/viewer" "${BENCH_VIEWER_INDEXES:-20000}" "${BENCH_VIEWER_QUEUES:-2000}"

[ "${BENCH_KEEP:-0}" = 1 ] || rm -rf "$WORK"
