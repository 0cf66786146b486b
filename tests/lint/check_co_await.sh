#!/usr/bin/env bash
# Finds lambdas and owning braced temporaries inside co_await operands (g++ 12 destroys them twice; see docs/engine.md).
#   check_co_await.sh SOURCE_DIR BUILD_DIR            every source file of the tree that contains co_await
#   check_co_await.sh SOURCE_DIR BUILD_DIR FILE...    just these files
# Prints one "file:line:col: owning temporary in a co_await operand" line per finding.
# Exit 0: clean; 1: findings; 2: the check itself could not run (tool missing, a file did not parse).
set -uo pipefail
src=$(cd "$1" && pwd) || exit 2
build=$(cd "$2" && pwd) || exit 2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
query=$here/co_await.query

tool=$(command -v clang-query || command -v clang-query-14) || { echo "clang-query not found (scripts/setup installs clang-tools)"; exit 2; }
[ -f "$build/compile_commands.json" ] || { echo "no compile_commands.json in $build"; exit 2; }

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(cd "$src" && git ls-files -- '*.cpp' '*.h' '*.cc' | grep -v '^tests/lint/fixtures/' |
                       xargs -r grep -l 'co_await' | sed "s|^|$src/|")
fi
[ ${#files[@]} -gt 0 ] || { echo "no file to check"; exit 2; }

out=$(mktemp -d) || exit 2
trap 'rm -rf "$out"' EXIT
mkdir "$out/lists" || exit 2
# Files outside the compile database (fixtures) get the flags of the engine's own sources.
flags=(-std=c++20 -ffp-contract=off -fno-fast-math -I"$src")
# Most of a source's parse is the same system headers: precompile them once (only system headers,
# where the query never reports). A small header parses faster without the cache, so headers go
# without it; without clang the check parses everything in full.
pch=
for cc in clang++ clang++-14; do
  if "$cc" -x c++-header "${flags[@]:0:3}" -Wno-everything -Xclang -emit-pch -o "$out/lint_headers.pch" \
       "$src/tools/lint_headers.h" >/dev/null 2>&1; then
    pch=$out/lint_headers.pch
    break
  fi
done
i=0
for f in "${files[@]}"; do
  i=$((i + 1))
  if grep -q "\"file\": \"$f\"" "$build/compile_commands.json" || [[ $f == *.h ]]; then
    echo "$f" >"$out/lists/$i.db"
  else
    echo "$f" >"$out/lists/$i.raw"
  fi
done
run_one() {
  local list=$1 f
  f=$(cat "$list")
  local cache=()
  [[ -n $PCH && $f != *.h ]] && cache=(-include-pch "$PCH")
  if [[ $list == *.db ]]; then
    "$TOOL" -p "$BUILD" -f "$QUERY" "${cache[@]/#/--extra-arg=}" "$f" >"$list.out" 2>&1
  else
    "$TOOL" -f "$QUERY" "$f" -- "${FLAGS[@]}" "${cache[@]}" >"$list.out" 2>&1
  fi
  echo $? >"$list.rc"
}
export -f run_one
export TOOL=$tool BUILD=$build QUERY=$query
export FLAGS_STR="${flags[*]}" PCH=$pch
# On every core: the two tree-wide lints start first (their ctest cost) and set the suite's wall time.
ls "$out/lists" | sed "s|^|$out/lists/|" | xargs -P "${LINT_JOBS:-$(nproc)}" -I{} bash -c 'FLAGS=($FLAGS_STR); run_one "$@"' _ {}

status=0
for list in "$out"/lists/*.db "$out"/lists/*.raw; do
  [ -e "$list" ] || continue
  f=$(cat "$list")
  if [ "$(cat "$list.rc")" != 0 ] || grep -q ' error: ' "$list.out"; then
    echo "could not check $f:"
    grep ' error: ' "$list.out" | head -5
    status=2
  fi
done
findings=$(cat "$out"/lists/*.out | grep -E '^[^ ]+:[0-9]+:[0-9]+: note: "unsafe" binds here' |
           sed -E 's/: note: "unsafe" binds here//' | sort -u)
if [ -n "$findings" ]; then
  while read -r loc; do echo "$loc: temporary in a co_await operand (name it first)"; done <<<"$findings"
  [ $status -eq 0 ] && status=1
fi
[ $status -eq 0 ] && echo "co_await check: ${#files[@]} files clean"
exit $status
