#!/usr/bin/env bash
# The demo: a small example node configured by examples/VELDRIM.CFG, an
# inbound of type 2+ packets made by our own packet builder (three files
# posted in sections over several messages, echomail and netmail, one of
# them again under another name, plain messages and one twit), scan run on
# it with repacking on, then decode on the files that became complete: into
# download areas by a result rule and by autocreated area directories, with
# FILES.BBS, a new-files report by netmail and the dupe check.
#
#   bash tests/demo/run-demo.sh <build dir>
# The node is laid out anew under <build dir>/demo (or $VELDRIM_DEMO_DIR).
set -euo pipefail

SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:-build}" && pwd)
DEMO=${VELDRIM_DEMO_DIR:-$BUILD/demo}
SCAN=$BUILD/bin/scan
DECODE=$BUILD/bin/decode
MAKE_INBOUND=$BUILD/bin/make_demo_inbound
for program in "$SCAN" "$DECODE" "$MAKE_INBOUND"; do
  if [ ! -x "$program" ]; then
    echo "run-demo: $program is missing; build first (make)" >&2
    exit 1
  fi
done

rm -rf "$DEMO"
mkdir -p "$DEMO/inbound"
DEMO=$(cd "$DEMO" && pwd)

# The example configuration with the demo's directory for /srv/fido. The
# internal decoder does the work; the outside decoder it names must exist,
# so a system without sharutils gets a program every system has.
DECODER=uudecode
command -v uudecode >/dev/null || DECODER=true
sed -e "s|/srv/fido|$DEMO|g" -e "s|^DECODERNAME .*|DECODERNAME   $DECODER|" \
  "$SOURCE/examples/VELDRIM.CFG" > "$DEMO/VELDRIM.CFG"

echo "== The demo node: $DEMO (configuration: $DEMO/VELDRIM.CFG)"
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

echo "== decode -Run -NoColor -L$DEMO/ready.lst"
VELDRIM_DIR="$DEMO" "$DECODE" -Run -NoColor "-L$DEMO/ready.lst"
echo

echo "== Decoded files in the download areas:"
find "$DEMO/files" "$DEMO/areas" -type f ! -name FILES.BBS | sort
echo
for list in $(find "$DEMO/files" "$DEMO/areas" -name FILES.BBS | sort); do
  echo "== $list:"
  tr -d '\r' < "$list"
  echo
done
echo "== Dupes moved aside ($DEMO/dupes):"
ls "$DEMO/dupes"
echo
for msg in "$DEMO"/netmail/*.[Mm][Ss][Gg]; do
  [ -f "$msg" ] || continue
  echo "== The new-files report $msg (text after the 190-byte header):"
  tail -c +191 "$msg" | tr -d '\001' | tr -d '\r' | tr '\304' '-'
  echo
done
echo "The log of both runs is $DEMO/veldrim.log."
