#!/usr/bin/env bash
# The layering check: platform < common < base < program folders (scanner/,
# decoder/, viewer/, repair/, utilities/NAME/ ...). A file may include from
# its own layer or the layers before it, never from a later one, and a
# program folder never includes from another program's folder. The windowing
# layer platform/tui/ sits in platform/ but serves the viewer alone: only
# viewer/ and platform/tui/ itself include it. Production files never include
# the test kit under tests/. Every offending include is
# printed as "file:line: include"; the exit status is 1 when there is one.
#
#   bash tests/check-layering.sh [source root]
set -euo pipefail

ROOT=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$ROOT"

# Top-level source folders: everything but the tests, build trees, CMake
# helpers and hidden directories.
folders=()
for d in */; do
  d=${d%/}
  case "$d" in tests | cmake | docs) continue ;; esac
  [ -f "$d/CMakeCache.txt" ] && continue
  folders+=("$d")
done

files=$(for f in "${folders[@]}"; do
          find "$f" -type f \( -name '*.h' -o -name '*.cpp' \) -print
        done | sort)

bad=0
if [ -n "$files" ]; then
  # One pass over every quoted include: "file:line:text".
  includes=$(mktemp)
  trap 'rm -f "$includes"' EXIT
  # shellcheck disable=SC2086
  grep -n -H '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' $files > "$includes" || true
  awk -v folders="${folders[*]}" '
    function folder(path,   n, p) {
      n = split(path, p, "/")
      if (p[1] == "utilities" && n > 2) return "utilities/" p[2]
      return p[1]
    }
    function layer(f) {
      if (f == "platform") return 0
      if (f == "common") return 1
      if (f == "base") return 2
      return 3
    }
    BEGIN { n = split(folders, list, " "); for (i = 1; i <= n; ++i) known[list[i]] = 1 }
    {
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      target = rest; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
      split(target, t, "/")
      own = folder(file)
      base = file; sub(/.*\//, "", base)
      if (t[1] == "tests") {
        if (base !~ /test/) {
          printf "%s:%s: #include \"%s\" (production code includes the test kit)\n", file, line, target
          bad = 1
        }
        next
      }
      if (!(t[1] in known)) next
      dep = folder(target)
      if (t[1] == "platform" && t[2] == "tui" && own != "viewer" && file !~ /^platform\/tui\//) {
        printf "%s:%s: #include \"%s\" (only viewer/ uses the windowing layer platform/tui)\n", file, line, target
        bad = 1
      } else if (layer(dep) > layer(own)) {
        printf "%s:%s: #include \"%s\" (%s may not include from the later layer %s)\n", file, line, target, own, dep
        bad = 1
      } else if (layer(own) == 3 && layer(dep) == 3 && dep != own) {
        printf "%s:%s: #include \"%s\" (program folder %s may not include from %s)\n", file, line, target, own, dep
        bad = 1
      }
    }
    END { exit bad }
  ' "$includes" || bad=1
fi

if [ "$bad" -ne 0 ]; then
  echo "check-layering: includes against the layer order (platform, common, base, programs; platform/tui for viewer/ alone)" >&2
  exit 1
fi
echo "check-layering: ${#folders[@]} folders, no include against the layer order"
