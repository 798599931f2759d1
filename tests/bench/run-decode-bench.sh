#!/usr/bin/env bash
# The decoder benchmark (not a test; never timed in CI).
#
#   bash tests/bench/run-decode-bench.sh <build dir>
#
# Posts about BENCH_DECODE_MB (300) MB of random files of 100 KB to 5 MB
# (about 120 files) in sections of 300 to 1,000 lines, scans them into a UUE
# base (not timed), and then, BENCH_ROUNDS (5) times side by side, times:
#   - `decode -Run` over the base until `sync -f` of the file area: internal
#     decoder, dupe check on with a dupe base of 100,000 records, FILES.BBS
#     on, DIZINFO off, indexes erased after decoding (the base is laid anew
#     from a copy before each round, not timed);
#   - sharutils uudecode of the same files as clean one-file posts (one call,
#     the same file system) until `sync -f`;
#   - uudeview over the same section files until `sync -f`.
# It prints the median of each round's ratios (decode / uudecode, target at
# most 1.3; decode / uudeview), and the system calls per decoded file of one
# more decode run under strace -c -f (when strace is there).
# BENCH_DECODE names another decode binary to measure (an older build).
# Work files go to <build dir>/bench-decode (or $VELDRIM_BENCH_DIR) and are
# removed at the end unless BENCH_KEEP=1.
set -euo pipefail
shopt -s inherit_errexit

BUILD=$(cd "${1:-build}" && pwd)
WORK=${VELDRIM_BENCH_DIR:-$BUILD/bench-decode}
MEGABYTES=${BENCH_DECODE_MB:-300}
DUPES=${BENCH_DUPES:-100000}
ROUNDS=${BENCH_ROUNDS:-5}
TARGET=1.3
SCAN=$BUILD/bin/scan
DECODE=${BENCH_DECODE:-$BUILD/bin/decode}
GEN=$BUILD/bin/make_bench_inbound
for program in "$SCAN" "$DECODE" "$GEN"; do
  [ -x "$program" ] || { echo "run-decode-bench: $program is missing; build first (make)" >&2; exit 1; }
done
command -v uudecode >/dev/null || { echo "run-decode-bench: sharutils uudecode is needed (make deps)" >&2; exit 1; }
HAVE_UUDEVIEW=0
command -v uudeview >/dev/null && HAVE_UUDEVIEW=1

. "$(dirname "${BASH_SOURCE[0]}")/bench-lib.sh"

rm -rf "$WORK"
NODE=$WORK/node
mkdir -p "$NODE/inbound" "$NODE/base" "$NODE/bad" "$NODE/files" "$NODE/dupes" "$NODE/tmp" \
  "$WORK/clean" "$WORK/out"
echo "== Generating about $MEGABYTES MB of posted files"
"$GEN" decode "$NODE/inbound" "$WORK/clean" "$MEGABYTES"
"$GEN" dupes "$WORK/veldrim.dup" "$DUPES"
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
cp -a "$NODE/base" "$WORK/base"
FILES=$(find "$WORK/clean" -name '*.uue' | wc -l)
SECTIONS=$(find "$WORK/base" -iname '*.uue' | wc -l)
echo "$FILES files in $SECTIONS section files, $(du -sm "$WORK/base" | cut -f1) MB of base"

# The node as scan left it: the base, an empty area and the dupe base.
lay_node() {
  rm -rf "$NODE/base" "$NODE/files" "$NODE/dupes" "$NODE/tmp" "$NODE/veldrim.log"
  cp -a "$WORK/base" "$NODE/base"
  mkdir -p "$NODE/files" "$NODE/dupes" "$NODE/tmp"
  cp "$WORK/veldrim.dup" "$NODE/veldrim.dup"
  sync
}

time_decode() {
  local t0 t1
  lay_node
  t0=$(now)
  VELDRIM_DIR="$NODE" "$DECODE" -Run -Quiet || { echo "run-decode-bench: decode failed" >&2; return 1; }
  sync -f "$NODE/files"
  t1=$(now)
  span "$t0" "$t1"
}

# Times a command run in a fresh directory until `sync -f` of it.
time_in() {
  local dir=$1 t0 t1
  shift
  rm -rf "$dir" && mkdir -p "$dir" && sync
  t0=$(now)
  (cd "$dir" && "$@")
  sync -f "$dir"
  t1=$(now)
  span "$t0" "$t1"
}

# uudeview over the section files; only timed, its exit status not judged.
run_uudeview() { uudeview -i -o -q -p "$WORK/view/" "$WORK"/base/*.[Uu][Uu][Ee] >/dev/null 2>&1 || true; }

DECODES=() UUDECODES=() UUDEVIEWS=() TO_UUDECODE=() TO_UUDEVIEW=()
for round in $(seq 1 "$ROUNDS"); do
  d=$(time_decode)
  if [ "$round" = 1 ]; then
    tr -d '\r' < "$NODE/veldrim.log" | grep -E "Scanned: " | tail -1 || true
  fi
  u=$(time_in "$WORK/out" uudecode "$WORK"/clean/*.uue)
  if [ "$round" = 1 ] && ! diff -rq -x FILES.BBS "$NODE/files" "$WORK/out" >/dev/null; then
    echo "run-decode-bench: decode's files differ from uudecode's" >&2
    exit 1
  fi
  DECODES+=("$d") UUDECODES+=("$u") TO_UUDECODE+=("$(ratio "$d" "$u")")
  line="round $round: decode $d s, uudecode $u s"
  if [ "$HAVE_UUDEVIEW" = 1 ]; then
    v=$(time_in "$WORK/view" run_uudeview)
    UUDEVIEWS+=("$v") TO_UUDEVIEW+=("$(ratio "$d" "$v")")
    line+=", uudeview $v s"
  fi
  echo "$line"
done

# One more run, counted: the system calls of decode per decoded file.
SYSCALLS=""
if command -v strace >/dev/null; then
  lay_node
  VELDRIM_DIR="$NODE" strace -f -c -o "$WORK/strace.txt" "$DECODE" -Run -Quiet >/dev/null ||
    { echo "run-decode-bench: decode failed under strace" >&2; exit 1; }
  # strace -c: % time, seconds, usecs/call, calls, [errors,] syscall.
  calls() { awk -v names="$1" 'BEGIN { n = split(names, w, ","); for (i = 1; i <= n; ++i) want[w[i]] = 1 }
                               $NF in want && $4 ~ /^[0-9]+$/ { s += $4 } END { print s + 0 }' "$WORK/strace.txt"; }
  per() { awk -v a="$1" -v b="$FILES" 'BEGIN { printf "%.1f", a / b }'; }
  SYSCALLS="reads $(per "$(calls read,pread64,readv)"), writes $(per "$(calls write,pwrite64,writev)"),"
  SYSCALLS+=" syncs $(per "$(calls fsync,fdatasync,syncfs,sync)"), renames $(per "$(calls rename,renameat,renameat2)"),"
  SYSCALLS+=" opens $(per "$(calls open,openat)"), stats $(per "$(calls stat,lstat,fstat,newfstatat,statx)"),"
  SYSCALLS+=" unlinks $(per "$(calls unlink,unlinkat)")"
fi

echo
echo "medians of $ROUNDS rounds, side by side ($FILES files):"
echo "uudecode + sync -f:                 $(median "${UUDECODES[@]}") s"
[ "$HAVE_UUDEVIEW" = 1 ] && echo "uudeview + sync -f:                 $(median "${UUDEVIEWS[@]}") s"
echo "decode -Run + sync -f:              $(median "${DECODES[@]}") s"
R=$(median "${TO_UUDECODE[@]}")
echo "decode / uudecode:                  ${R}x  (target ${TARGET}x: $(within "$R" "$TARGET"))"
[ "$HAVE_UUDEVIEW" = 1 ] && echo "decode / uudeview:                  $(median "${TO_UUDEVIEW[@]}")x"
[ -n "$SYSCALLS" ] && echo "decode's system calls per file:     $SYSCALLS"

[ "${BENCH_KEEP:-0}" = 1 ] || rm -rf "$WORK"
