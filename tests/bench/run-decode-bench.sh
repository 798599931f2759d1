#!/usr/bin/env bash
# The decoder benchmark (not a test; never timed in CI).
#
#   bash tests/bench/run-decode-bench.sh <build dir>
#
# Posts about BENCH_DECODE_MB (300) MB of random files of 100 KB to 5 MB in
# sections of 300 to 1,000 lines, scans them into a UUE base (not timed),
# and times `decode -Run` over the base: internal decoder, dupe check on
# with a dupe base of 100,000 records, FILES.BBS on, DIZINFO off, indexes
# erased after decoding. Then it times sharutils uudecode on the same data
# (one clean file per posted file, one call, the same file system) until
# `sync -f`, as decode puts its files on disk before it erases their
# sections, and prints the ratio (target: within 2x).
# Work files go to <build dir>/bench-decode (or $VELDRIM_BENCH_DIR) and are
# removed at the end unless BENCH_KEEP=1.
set -euo pipefail
shopt -s inherit_errexit

BUILD=$(cd "${1:-build}" && pwd)
WORK=${VELDRIM_BENCH_DIR:-$BUILD/bench-decode}
MEGABYTES=${BENCH_DECODE_MB:-300}
DUPES=${BENCH_DUPES:-100000}
SCAN=$BUILD/bin/scan
DECODE=$BUILD/bin/decode
GEN=$BUILD/bin/make_bench_inbound
for program in "$SCAN" "$DECODE" "$GEN"; do
  [ -x "$program" ] || { echo "run-decode-bench: $program is missing; build first (make)" >&2; exit 1; }
done
command -v uudecode >/dev/null || { echo "run-decode-bench: sharutils uudecode is needed (make deps)" >&2; exit 1; }

now() { date +%s.%N; }
span() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
within() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b ? "met" : "NOT met") }'; }

rm -rf "$WORK"
NODE=$WORK/node
mkdir -p "$NODE/inbound" "$NODE/base" "$NODE/bad" "$NODE/files" "$NODE/dupes" "$NODE/tmp" \
  "$WORK/clean" "$WORK/out"
echo "== Generating about $MEGABYTES MB of posted files"
"$GEN" decode "$NODE/inbound" "$WORK/clean" "$MEGABYTES"
"$GEN" dupes "$NODE/veldrim.dup" "$DUPES"
cat > "$NODE/VELDRIM.CFG" <<CFG
UUE_PATH     $NODE/base/
BAD_PATH     $NODE/bad/
PKT_PATH     $NODE/inbound/
LOGFILE      $NODE/veldrim.log
LOGGING      NORM
TEMP_PATH    $NODE/tmp/
RESULT_PATH  $NODE/files/
DUPE_PATH    $NODE/dupes/
DUPECHECK    MOVE
UPDATEFILESBBS YES
DIZINFO      NO
INTERNALDECODER YES
DECODERNAME  uudecode
DECODERPARAMS -o %F %S
ERASEAFTERDECODING YES
CFG

echo "== scan into the base (not timed)"
VELDRIM_DIR="$NODE" "$SCAN" -Quiet
du -sh "$NODE/base"

echo "== decode -Run"
sync
t0=$(now)
VELDRIM_DIR="$NODE" "$DECODE" -Run -Quiet || { echo "run-decode-bench: decode failed" >&2; exit 1; }
sync -f "$NODE/files"
t1=$(now)
DECODE_TIME=$(span "$t0" "$t1")
tr -d '\r' < "$NODE/veldrim.log" | grep -E "Scanned: |TIC\(s\): " | tail -2 || true

echo "== sharutils uudecode of the same files"
sync
t0=$(now)
(cd "$WORK/out" && uudecode "$WORK"/clean/*.uue)
sync -f "$WORK/out"
t1=$(now)
REFERENCE=$(span "$t0" "$t1")
if ! diff -rq -x FILES.BBS "$NODE/files" "$WORK/out" >/dev/null; then
  echo "run-decode-bench: decode's files differ from uudecode's" >&2
  exit 1
fi

RATIO=$(ratio "$DECODE_TIME" "$REFERENCE")
echo
echo "uudecode + sync -f:                 ${REFERENCE} s"
echo "decode -Run + sync -f:              ${DECODE_TIME} s"
echo "decode / uudecode:                  ${RATIO}x  (target 2x: $(within "$RATIO" 2))"

[ "${BENCH_KEEP:-0}" = 1 ] || rm -rf "$WORK"
