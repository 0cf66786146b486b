#!/usr/bin/env bash
# The patch-slot check must report exactly the operations its fixture marks with "expect:".
#   check_patch_fixture.sh SOURCE_DIR BUILD_DIR FIXTURE
set -uo pipefail
src=$1 build=$2 fixture=$3
out=$(/usr/bin/python3 "$src/tools/patch_sweep.py" "$src" "$build" --check --jobs 1 --raw "$fixture")
code=$?
[ $code -eq 1 ] || { echo "the check exited $code, expected 1:"; echo "$out"; exit 1; }
want=$(grep -o 'expect: Tamble[.A-Za-z_]*' "$fixture" | sed 's/expect: //' | sort)
got=$(echo "$out" | grep -o 'Tamble[.A-Za-z_]* has no patch slot' | sed 's/ has no patch slot//' | sort)
misnamed=$(echo "$out" | grep -c 'slot named Tamble.Missing.Other, expected Tamble.Missing.Misnamed')
if [ "$want" != "$got" ] || [ "$misnamed" -ne 1 ]; then
  echo "expected missing:"; echo "$want"; echo "reported:"; echo "$out"; exit 1
fi
echo "FIXTURE OK"
