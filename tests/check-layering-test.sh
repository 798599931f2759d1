#!/usr/bin/env bash
# The layering check's own test: on a copy of the source folders it passes;
# with an include planted from scanner/ into a new program folder beside it,
# from common/ up into scanner/, or of the windowing layer from base/ or
# decoder/, it fails and names the include.
#
#   bash tests/check-layering-test.sh [source root]
set -euo pipefail

ROOT=$(cd "${1:-$(dirname "$0")/..}" && pwd)
CHECK="$ROOT/tests/check-layering.sh"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

for d in platform common base scanner decoder viewer; do
  [ -d "$ROOT/$d" ] && cp -r "$ROOT/$d" "$WORK/$d"
done

fail() {
  echo "check-layering-test: $1" >&2
  exit 1
}

bash "$CHECK" "$WORK" > "$WORK/out" 2>&1 || { cat "$WORK/out"; fail "the clean tree was refused"; }

# Expects the check to fail on the tree and to print the given line.
expect_refused() {
  local want=$1
  if bash "$CHECK" "$WORK" > "$WORK/out" 2>&1; then
    cat "$WORK/out"
    fail "not refused: $want"
  fi
  grep -qF -- "$want" "$WORK/out" || { cat "$WORK/out"; fail "the offending include was not named: $want"; }
}

mkdir -p "$WORK/viewer"
printf '// planted\n#pragma once\n' > "$WORK/viewer/planted.h"
printf '#include "scanner/scanner.h"\n#include "viewer/planted.h"\n' > "$WORK/scanner/planted.cpp"
expect_refused 'scanner/planted.cpp:2: #include "viewer/planted.h"'
rm "$WORK/scanner/planted.cpp"

printf '#include "scanner/scanner.h"\n' > "$WORK/common/planted.cpp"
expect_refused 'common/planted.cpp:1: #include "scanner/scanner.h"'
rm "$WORK/common/planted.cpp"

mkdir -p "$WORK/platform/tui"
printf '// planted\n#pragma once\n' > "$WORK/platform/tui/planted.h"
for f in base decoder; do
  printf '#include "platform/env.h"\n#include "platform/tui/planted.h"\n' > "$WORK/$f/planted.cpp"
  expect_refused "$f/planted.cpp:2: #include \"platform/tui/planted.h\""
  rm "$WORK/$f/planted.cpp"
done

bash "$CHECK" "$WORK" > /dev/null || fail "the tree was refused after the planted files went"
echo "check-layering-test: passed"
