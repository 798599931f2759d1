#!/usr/bin/env bash
# The scanner benchmark (not a test; never timed in CI).
#
#   bash tests/bench/run-bench.sh <build dir>
#
# From one run, measured side by side on one machine, it prints:
#   - on an inbound of about 87 MB (BENCH_FILES files posted in three
#     sections of BENCH_LINES uu lines, about 1,800 sections, in packets of
#     about 3 MB):
#       scan / write floor: the floor splits the same bytes into as many
#         files as scan leaves in the base, then `sync -f` (target 1.25);
#       scan / crashmail: crashmail tossing the same packets into *.MSG
#         areas, then `sync -f` (target 0.8; skipped without crashmail);
#   - the time for BENCH_NEW_FILES * 3 (about 2,000) new sections into a base
#     of BENCH_OLD_INDEXES (20,000) index files over the same into an empty
#     base (target 1.3);
#   - the system calls of a scan into an empty base (strace -c, when
#     installed): writes, stats, renames and opens per 1,000 sections (the
#     writes count one small journal line per new file beside its one
#     write of data);
#   - the viewer's LoadBase over 20,000 index files and 2,000 queue files
#     with fresh caches (target: under 1 s) and without caches (target:
#     within 3x of a listing plus one read of every index file).
# The scan and its floor, and the scans into an empty and a full base, are
# timed side by side BENCH_ROUNDS times (3) on a machine others may share:
# each ratio printed is the median of the rounds'.
# Every scan timing ends with a `sync -f` of the base. Work files go to
# <build dir>/bench (or $VELDRIM_BENCH_DIR) and are removed at the end
# unless BENCH_KEEP=1.
set -euo pipefail
shopt -s inherit_errexit

BUILD=$(cd "${1:-build}" && pwd)
WORK=${VELDRIM_BENCH_DIR:-$BUILD/bench}
FILES=${BENCH_FILES:-600}
LINES=${BENCH_LINES:-800}
NEW_FILES=${BENCH_NEW_FILES:-667}
OLD_INDEXES=${BENCH_OLD_INDEXES:-20000}
ROUNDS=${BENCH_ROUNDS:-3}
SCAN=$BUILD/bin/scan
GEN=$BUILD/bin/make_bench_inbound
for program in "$SCAN" "$GEN"; do
  [ -x "$program" ] || { echo "run-bench: $program is missing; build first (make)" >&2; exit 1; }
done

. "$(dirname "${BASH_SOURCE[0]}")/bench-lib.sh"
per1000() { awk -v c="$1" -v n="$2" 'BEGIN { printf "%.0f", c * 1000 / n }'; }

rm -rf "$WORK"
mkdir -p "$WORK/source" "$WORK/source2"
echo "== Generating the inbounds"
"$GEN" inbound "$WORK/source" "$FILES" 0 "$LINES" 3
SECTIONS=$((FILES * 3))
du -sh "$WORK/source"
"$GEN" inbound "$WORK/source2" "$NEW_FILES" 0
SECTIONS2=$((NEW_FILES * 3))

# One node: program directory with VELDRIM.CFG, inbound, base.
make_node() {
  local node=$1 source=$2
  mkdir -p "$node/base" "$node/bad"
  cp -r "$source" "$node/inbound"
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
  VELDRIM_DIR="$node" "$SCAN" -Quiet >/dev/null || { echo "run-bench: scan failed in $node" >&2; return 1; }
  sync -f "$node/base"
  t1=$(now)
  span "$t0" "$t1"
}

cat "$WORK/source"/* > "$WORK/joined"
RATIOS=()
SCANS=()
FLOORS=()
for round in $(seq "$ROUNDS"); do
  echo "== round $round: scan into an empty base"
  make_node "$WORK/empty" "$WORK/source"
  SCAN87=$(run_scan "$WORK/empty")
  run_totals "$WORK/empty"
  BASE_FILES=$(find "$WORK/empty/base" -maxdepth 1 -type f | wc -l)
  rm -rf "$WORK/empty"

  echo "== round $round: write floor, the same bytes split into $BASE_FILES files"
  mkdir -p "$WORK/floor"
  sync
  t0=$(now)
  split -n "$BASE_FILES" -a 6 "$WORK/joined" "$WORK/floor/x"
  sync -f "$WORK/floor"
  t1=$(now)
  FLOOR=$(span "$t0" "$t1")
  rm -rf "$WORK/floor"
  SCANS+=("$SCAN87")
  FLOORS+=("$FLOOR")
  RATIOS+=("$(ratio "$SCAN87" "$FLOOR")")
done
rm -f "$WORK/joined"
SCAN87=$(median "${SCANS[@]}")
FLOOR=$(median "${FLOORS[@]}")

CRASHMAIL=""
if command -v crashmail >/dev/null; then
  echo "== crashmail tossing the same packets"
  cm=$WORK/crashmail
  mkdir -p "$cm"/{toss,tmp,out,pkts,netmail,bad,files,chat}
  cat > "$cm/crashmail.prefs" <<EOF
SYSOP "Bench"
LOGFILE "$cm/crashmail.log"
LOGLEVEL 1
DUPEFILE "$cm/dupes" 200
DUPEMODE IGNORE
DEFAULTZONE 2
INBOUND "$cm/toss"
OUTBOUND "$cm/out"
TEMPDIR "$cm/tmp"
CREATEPKTDIR "$cm/tmp"
PACKETDIR "$cm/pkts"
STATSFILE "$cm/stats"
AKA 2:5020/100.0
DOMAIN "FidoNet"
NODE 2:5020/1.0 "" ""
NETMAIL "NETMAIL" 2:5020/100.0 MSG "$cm/netmail"
AREA "BAD" 2:5020/100.0 MSG "$cm/bad"
AREA "BENCH.FILES" 2:5020/100.0 MSG "$cm/files"
AREA "BENCH.CHAT" 2:5020/100.0 MSG "$cm/chat"
EOF
  cp "$WORK/source"/* "$cm/toss/"
  sync
  t0=$(now)
  crashmail SETTINGS "$cm/crashmail.prefs" TOSSDIR "$cm/toss" NOSECURITY >/dev/null ||
    { echo "run-bench: crashmail failed" >&2; exit 1; }
  sync -f "$cm/files"
  t1=$(now)
  CRASHMAIL=$(span "$t0" "$t1")
  echo "$(find "$cm/files" -type f | wc -l) messages tossed"
  rm -rf "$cm"
fi

STRACE=""
if command -v strace >/dev/null; then
  echo "== system calls of a scan into an empty base"
  rm -rf "$WORK/empty"
  make_node "$WORK/empty" "$WORK/source"
  VELDRIM_DIR="$WORK/empty" strace -f -c -o "$WORK/strace.txt" "$SCAN" -Quiet >/dev/null
  # strace -c rows: % time, seconds, usecs/call, calls, [errors], syscall.
  calls() {
    awk -v re="$1" '$NF ~ re { n += $4 } END { print n + 0 }' "$WORK/strace.txt"
  }
  WRITES=$(calls '^(write|pwrite64|writev)$')
  STATS=$(calls '^(stat|lstat|fstat|newfstatat|statx)$')
  RENAMES=$(calls '^(rename|renameat|renameat2)$')
  OPENS=$(calls '^(open|openat)$')
  STRACE=1
fi
rm -rf "$WORK/empty"

mkdir -p "$WORK/old-base"
"$GEN" base "$WORK/old-base/" "$OLD_INDEXES"
# A base in use holds the lock file its earlier runs made (without it the
# first run's lock looks through the whole directory for another spelling).
: > "$WORK/old-base/VELDRIM.LCK"
GROWTHS=()
EMPTIES=()
FULLS=()
for round in $(seq "$ROUNDS"); do
  echo "== round $round: $SECTIONS2 new sections into an empty base"
  make_node "$WORK/new-empty" "$WORK/source2"
  : > "$WORK/new-empty/base/VELDRIM.LCK"
  NEW_EMPTY=$(run_scan "$WORK/new-empty")
  run_totals "$WORK/new-empty"
  rm -rf "$WORK/new-empty"

  echo "== round $round: $SECTIONS2 new sections into a base of $OLD_INDEXES index files"
  make_node "$WORK/full" "$WORK/source2"
  cp -r "$WORK/old-base/." "$WORK/full/base/"
  NEW_FULL=$(run_scan "$WORK/full")
  run_totals "$WORK/full"
  rm -rf "$WORK/full"
  EMPTIES+=("$NEW_EMPTY")
  FULLS+=("$NEW_FULL")
  GROWTHS+=("$(ratio "$NEW_FULL" "$NEW_EMPTY")")
done
NEW_EMPTY=$(median "${EMPTIES[@]}")
NEW_FULL=$(median "${FULLS[@]}")

FLOOR_RATIO=$(median "${RATIOS[@]}")
GROWTH=$(median "${GROWTHS[@]}")

echo
echo "scan of the inbound ($SECTIONS sections):    ${SCAN87} s (median of $ROUNDS)"
echo "write floor ($BASE_FILES files, sync -f):    ${FLOOR} s (median of $ROUNDS)"
echo "scan / write floor:                    ${FLOOR_RATIO}x  (target 1.25x: $(within "$FLOOR_RATIO" 1.25); rounds: ${RATIOS[*]})"
if [ -n "$CRASHMAIL" ]; then
  CM_RATIO=$(ratio "$SCAN87" "$CRASHMAIL")
  echo "crashmail toss of the same packets:    ${CRASHMAIL} s"
  echo "scan / crashmail:                      ${CM_RATIO}x  (target 0.8x: $(within "$CM_RATIO" 0.8))"
else
  echo "scan / crashmail:                      skipped (crashmail not installed)"
fi
echo "$SECTIONS2 new sections, empty base:        ${NEW_EMPTY} s"
echo "$SECTIONS2 new sections, $OLD_INDEXES indexes:   ${NEW_FULL} s"
echo "growth with the base:                  ${GROWTH}x  (target 1.3x: $(within "$GROWTH" 1.3); rounds: ${GROWTHS[*]})"
if [ -n "$STRACE" ]; then
  echo "per 1,000 sections:                    writes $(per1000 "$WRITES" "$SECTIONS"), stats $(per1000 "$STATS" "$SECTIONS"), renames $(per1000 "$RENAMES" "$SECTIONS"), opens $(per1000 "$OPENS" "$SECTIONS")"
else
  echo "system calls:                          skipped (strace not installed)"
fi

echo
echo "== viewer: loading a base of ${BENCH_VIEWER_INDEXES:-20000} index files and ${BENCH_VIEWER_QUEUES:-2000} queue files"
"$BUILD/bin/bench_loading" "$WORK/viewer" "${BENCH_VIEWER_INDEXES:-20000}" "${BENCH_VIEWER_QUEUES:-2000}"

[ "${BENCH_KEEP:-0}" = 1 ] || rm -rf "$WORK"
