#!/usr/bin/env bash
# The co_await check must report exactly the lines of the fixture marked "unsafe", and fail on them.
set -uo pipefail
src=$1 build=$2 fixture=$3
report=$(bash "$src/tests/lint/check_co_await.sh" "$src" "$build" "$fixture")
rc=$?
echo "$report"
[ $rc -eq 1 ] || { echo "FAIL: the check exited $rc, expected 1 (findings)"; exit 1; }
found=$(echo "$report" | grep -oE ':[0-9]+:[0-9]+: owning' | cut -d: -f2 | sort -un)
expected=$(grep -n '// unsafe' "$fixture" | cut -d: -f1 | sort -un)
if [ "$found" != "$expected" ]; then
  echo "FAIL: reported lines"; echo "$found" | tr '\n' ' '; echo; echo "expected"; echo "$expected" | tr '\n' ' '; echo
  exit 1
fi
echo "PASS: every unsafe line reported, no safe line"
