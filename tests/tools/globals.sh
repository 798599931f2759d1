#!/bin/bash
# Lists the mutable variables with static storage at namespace scope (and
# class statics) in the production sources, one "file:line:col<TAB>decl" a
# line. Function-local statics and const/constexpr objects are left out.
# Run from the repository root (or give it as $1); needs clang-query.
# Per folder: tests/tools/globals.sh | cut -d/ -f1 | sort | uniq -c
cd "${1:-.}" || exit 1
command -v clang-query >/dev/null || { echo "globals.sh: clang-query not found" >&2; exit 2; }
q=$(mktemp)
trap 'rm -f "$q"' EXIT
cat > "$q" <<'Q'
enable output diag
enable output print
disable output detailed-ast
match varDecl(isDefinition(), hasGlobalStorage(), unless(isStaticLocal()), unless(hasType(isConstQualified())), unless(isConstexpr()), unless(isExpansionInSystemHeader()))
Q
files=$(git ls-files '*.cpp' | grep -v -E '(_test|_bench)\.cpp$|^tests/|_fuzz')
# sort -u on the whole line: one statement such as "std::string A, B;"
# declares several variables, each reported at its own column.
# shellcheck disable=SC2086
clang-query -f "$q" $files -- -std=c++20 -I. 2>/dev/null |
awk -v root="$PWD/" '/note: "root" binds here/ {loc=$1; sub(/: *$/,"",loc); sub(root,"",loc); next}
  /^Binding for "root":/ {getline; if (loc!="") print loc "\t" $0; loc=""}' |
grep -v -E '^(tests/|/usr/)' | sed "s#^\./##" | sort -u
