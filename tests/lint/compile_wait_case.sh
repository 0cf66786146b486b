#!/usr/bin/env bash
# Compiles the wait fixture with case N in place of its named forms: 0 keeps them and must compile,
# every other case is a temporary wait that must be refused. Prints COMPILED or REFUSED.
set -uo pipefail
cxx=$1 src=$2 n=$3
case $n in
  0) body="" ;;
  1) body='co_await WaitUntil{[sp] { return *sp > 0; }};' ;;
  2) body='co_await WaitWhile{[sp] { return *sp == 0; }};' ;;
  3) body='WaitUntil until{[sp] { return *sp > 0; }}; co_await std::move(until);' ;;
  4) body='co_await Owning{sp};' ;;
  5) body='Owning owning{sp}; co_await std::move(owning);' ;;
  *) echo "unknown case $n"; exit 2 ;;
esac
args=(-std=c++20 -fsyntax-only -I"$src")
[ -n "$body" ] && args+=("-DWAIT_CASE_BODY=$body")
"$cxx" "${args[@]}" "$src/tests/lint/fixtures/temporary_waits.cc" 2>&1
if [ $? -eq 0 ]; then echo COMPILED; else echo REFUSED; fi
