#!/usr/bin/env bash
# The viewer's slow-loading benchmark (not a test; never timed in CI).
#
#   bash tests/bench/run-loading-bench.sh <build dir>
#
# Slow loading of a base of BENCH_SLOW_INDEXES (60,000) index files, timed
# without a screen and on an 80x25 tmux terminal with the wait box and the
# bottom line as Glimmer shows them; the ratio printed is the median of
# BENCH_ROUNDS (3) rounds side by side (target: at most 1.5x). Skipped
# without tmux. Work files go to <build dir>/bench-loading (or
# $VELDRIM_BENCH_DIR) and are removed at the end unless BENCH_KEEP=1.
set -euo pipefail
shopt -s inherit_errexit

BUILD=$(cd "${1:-build}" && pwd)
WORK=${VELDRIM_BENCH_DIR:-$BUILD/bench-loading}
INDEXES=${BENCH_SLOW_INDEXES:-60000}
ROUNDS=${BENCH_ROUNDS:-3}
BENCH=$BUILD/bin/bench_loading
[ -x "$BENCH" ] || { echo "run-loading-bench: $BENCH is missing; build first (make)" >&2; exit 1; }

echo
echo "== viewer: slow loading of $INDEXES index files, without a screen and in tmux"
if ! command -v tmux >/dev/null; then
  echo "slow loading in a terminal:            skipped (tmux not installed)"
  exit 0
fi

. "$(dirname "${BASH_SOURCE[0]}")/bench-lib.sh"

SOCKET=veldrim-bench-$$
tmux_() { tmux -L "$SOCKET" -f /dev/null "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null || true
  [ "${BENCH_KEEP:-0}" = 1 ] || rm -rf "$WORK"
}
trap cleanup EXIT

rm -rf "$WORK"
mkdir -p "$WORK"
"$BENCH" --make-base "$WORK" "$INDEXES"
"$BENCH" --slow "$WORK" >/dev/null  # the files into the page cache

# One slow loading on the tmux terminal; its seconds.
in_tmux() {
  local result=$WORK/screen.txt
  rm -f "$result"
  tmux_ new-session -d -s bench -x 80 -y 25 \
    "env LANG=C.UTF-8 TERM=tmux-256color '$BENCH' --slow '$WORK' --screen '$result'"
  for _ in $(seq 6000); do
    [ -s "$result" ] && break
    sleep 0.05
  done
  [ -s "$result" ] || { echo "run-loading-bench: no result from the tmux run" >&2; return 1; }
  cat "$result"
}

PLAINS=()
SCREENS=()
RATIOS=()
for round in $(seq "$ROUNDS"); do
  PLAIN=$("$BENCH" --slow "$WORK")
  SCREEN=$(in_tmux)
  echo "round $round: without a screen ${PLAIN} s, in tmux ${SCREEN} s"
  PLAINS+=("$PLAIN")
  SCREENS+=("$SCREEN")
  RATIOS+=("$(ratio "$SCREEN" "$PLAIN")")
done
RATIO=$(median "${RATIOS[@]}")
echo "slow loading without a screen:         $(median "${PLAINS[@]}") s (median of $ROUNDS)"
echo "slow loading in an 80x25 tmux:         $(median "${SCREENS[@]}") s (median of $ROUNDS)"
echo "in tmux / without a screen:            ${RATIO}x  (target 1.5x: $(within "$RATIO" 1.5); rounds: ${RATIOS[*]})"
