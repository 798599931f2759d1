#!/usr/bin/env bash
# The demo: a small example node with its own VELDRIM.CFG, an inbound of
# type 2+ packets made by our own packet builder (three files posted in
# sections over several messages, echomail and netmail, plain messages and
# one twit), and scan run on it with repacking on.
#
#   bash tests/demo/run-demo.sh <build dir>
# The node is laid out anew under <build dir>/demo (or $VELDRIM_DEMO_DIR).
set -euo pipefail

BUILD=$(cd "${1:-build}" && pwd)
DEMO=${VELDRIM_DEMO_DIR:-$BUILD/demo}
SCAN=$BUILD/bin/scan
MAKE_INBOUND=$BUILD/bin/make_demo_inbound
for program in "$SCAN" "$MAKE_INBOUND"; do
  if [ ! -x "$program" ]; then
    echo "run-demo: $program is missing; build first (make)" >&2
    exit 1
  fi
done

rm -rf "$DEMO"
mkdir -p "$DEMO/inbound" "$DEMO/base" "$DEMO/bad"
DEMO=$(cd "$DEMO" && pwd)

cat > "$DEMO/VELDRIM.CFG" <<EOF
; The demo node's configuration.
UUE_PATH     $DEMO/base/
BAD_PATH     $DEMO/bad/
PKT_PATH     $DEMO/inbound/
LOGFILE      $DEMO/scan.log
LOGGING      FULL
READYLIST    $DEMO/ready.lst
; Repacking: the packets keep only the messages without sections.
ENABLEREPACK YES
CREATEBACKUP YES
TWITNAME Spam King
EOF

echo "== The demo node: $DEMO"
"$MAKE_INBOUND" "$DEMO/inbound"
echo "== Inbound before the scan:"
ls -l "$DEMO/inbound"
echo

echo "== scan -NoColor"
VELDRIM_DIR="$DEMO" "$SCAN" -NoColor
echo

echo "== The UUE base ($DEMO/base):"
ls "$DEMO/base"
echo
echo "== Files that became complete (ready list $DEMO/ready.lst):"
if [ -f "$DEMO/ready.lst" ]; then
  tr -d '\r' < "$DEMO/ready.lst"
else
  echo "(none)"
fi
echo
echo "== Repacked packets and backups of the originals ($DEMO/inbound):"
ls -l "$DEMO/inbound"
echo
echo "The log of the run is $DEMO/scan.log."
