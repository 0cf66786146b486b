#!/bin/sh
# Runs the game headless and checks the start-up content chain in its console output and log file.
#   check_startup.sh TAMBLE WORKDIR loads          the built package: all tables load, no error line
#   check_startup.sh TAMBLE WORKDIR empty-package  no packaged version file: one error, frames go on,
#                                                  exit code 1
#   check_startup.sh TAMBLE WORKDIR bad-package    a version file that is no version list: the same
set -u
tamble=$1 work=$2 mode=$3
frames=200
fail() { echo "FAIL: $*"; echo "--- output"; cat "$work/out.txt"; exit 1; }

rm -rf "$work"
mkdir -p "$work/data"
case $mode in
  loads)
    pkg=$(dirname "$tamble")/package
    [ -f "$pkg/Android/ResVer.json" ] || { echo "FAIL: no package at $pkg (build content_package)"; exit 1; }
    "$tamble" --headless --frames $frames --data-dir "$work/data" >"$work/out.txt" 2>&1 ;;
  empty-package|bad-package)
    # The package's first scene and settings, without its bundles and version file.
    mkdir -p "$work/empty/Android"
    pkg=$(dirname "$tamble")/package
    cp -r "$pkg/boot" "$pkg/settings.json" "$work/empty/"
    [ "$mode" = bad-package ] && printf '{"m_Version": [' >"$work/empty/Android/ResVer.json"
    "$tamble" --headless --frames $frames --data-dir "$work/data" --package-dir "$work/empty" \
      >"$work/out.txt" 2>&1 ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
rc=$?
case $mode in
  loads) [ $rc -eq 0 ] || fail "exit code $rc" ;;
  *) [ $rc -eq 1 ] || fail "exit code $rc, expected 1 for a stopped start-up" ;;
esac

log=$work/data/tamble.log
[ -f "$log" ] || fail "no log file in the data folder"
for f in "$work/out.txt" "$log"; do
  grep -q "Stopped after $frames frames" "$f" || fail "$f: the frames did not all run"
  case $mode in
    loads)
      grep -q '\[info\] Tables loaded: 26$' "$f" || fail "$f: no all-tables-loaded line"
      grep -q '\[info\] State loaded: GameStateManager (Tamble.StartState)' "$f" || fail "$f: the title was not reached"
      if grep -q '\[error\]\|\[warning\]' "$f"; then fail "$f: error or warning line"; fi ;;
    empty-package|bad-package)
      [ "$(grep -c '\[error\]' "$f")" -eq 1 ] || fail "$f: not exactly one error line"
      grep -q '\[error\].*packaged version file.*missing or unreadable' "$f" || fail "$f: no packaged-version-file error"
      if grep -q 'Tables loaded\|State loaded' "$f"; then fail "$f: went on without a package"; fi ;;
  esac
done
echo "PASS $mode"
