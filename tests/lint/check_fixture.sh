#!/usr/bin/env bash
# The co_await check must report exactly the lines marked "unsafe", and fail on them. The unsafe
# forms are appended to the named-form fixture here, at run time, so that no source file of the tree
# holds a temporary in a co_await operand.
set -uo pipefail
src=$1 build=$2 fixture=$3
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
file=$work/co_await_unsafe.cc
{
  sed '/^}  \/\/ namespace fixture/d' "$fixture"
  cat <<'CASES'
Routine Unsafe(std::shared_ptr<int> sp, int* a, int* b, int* c) {
    co_await Child([sp] { return *sp > 0; });  // unsafe
    co_await Generic([sp] { return *sp > 0; });  // unsafe
    co_await Child([s = std::string("x")] { return s.empty(); });  // unsafe
    co_await WithOptions(Options{sp});  // unsafe
    co_await Child([a, b, c] { return *a + *b + *c > 0; });  // unsafe
    co_await Child([&sp] { return *sp > 0; });  // unsafe
    co_await Child([sp, n = 1] { return *sp > n; }), co_await Child(  // unsafe
                                                         [sp] { return *sp > 1; });  // unsafe
}

}  // namespace fixture
CASES
} >"$file"
report=$(bash "$src/tests/lint/check_co_await.sh" "$src" "$build" "$file")
rc=$?
echo "$report"
[ $rc -eq 1 ] || { echo "FAIL: the check exited $rc, expected 1 (findings)"; exit 1; }
found=$(echo "$report" | grep -oE ':[0-9]+:[0-9]+: temporary' | cut -d: -f2 | sort -un)
expected=$(grep -n '// unsafe' "$file" | cut -d: -f1 | sort -un)
if [ "$found" != "$expected" ]; then
  echo "FAIL: reported lines"; echo "$found" | tr '\n' ' '; echo; echo "expected"; echo "$expected" | tr '\n' ' '; echo
  exit 1
fi
# The named forms alone are clean.
bash "$src/tests/lint/check_co_await.sh" "$src" "$build" "$fixture" || { echo "FAIL: a named form was reported"; exit 1; }
echo "PASS: every unsafe line reported, no safe line"
