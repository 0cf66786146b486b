#!/bin/sh
# What a test process leaves in the temporary folder: nothing when it only lists its tests (as the
# build does for every test program) or when they pass; its folder, named on the console, when one fails.
# Usage: check_folders.sh PROBE
set -u
probe=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
left() { ls -A "$tmp" | wc -l; }
fail() { echo "FAIL: $*"; ls -la "$tmp"; exit 1; }

TMPDIR=$tmp "$probe" --gtest_list_tests >/dev/null || fail "listing failed"
[ "$(left)" -eq 0 ] || fail "listing the tests left a folder"
TMPDIR=$tmp "$probe" >/dev/null || fail "the passing run failed"
[ "$(left)" -eq 0 ] || fail "a passing run left a folder"
out=$(TMPDIR=$tmp FOLDER_PROBE_FAIL=1 "$probe" 2>&1) && fail "the failing run passed"
[ "$(left)" -eq 1 ] || fail "a failing run kept no folder"
kept=$(ls -A "$tmp")
echo "$out" | grep -q "Test files kept in $tmp/$kept" || fail "the kept folder is not named: $out"
echo "ok"
