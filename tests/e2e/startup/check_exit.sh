#!/bin/sh
# Exit codes and stops of the real executable. Usage: check_exit.sh TAMBLE WORKDIR MODE [VIRTUAL_DISPLAY]
#   stopped-startup   headless, open-ended, no packaged version file: ends by itself, exit 1
#   bad-data-dir      a persistent folder that cannot be created: exit 1 before the engine starts
#   headless-shot     --screenshot with --headless: a usage error, exit 2
#   bad-shot          windowed (under VIRTUAL_DISPLAY), screenshot into a missing folder: exit 1
#   sigterm, sigint   headless, open-ended: paced frames, log written while running, clean stop, exit 0
#   no-display        windowed without any display: SDL's off-screen fallback is refused, exit 1
#   offscreen-asked   windowed with SDL_VIDEODRIVER=offscreen: drawn off screen as asked, exit 0
#   quiet-audio       windowed (under VIRTUAL_DISPLAY) on a machine without a sound card: the audio probe
#                     prints nothing of its own (no "ALSA lib" lines), the log says which backend plays
set -u
tamble=$1 work=$2 mode=$3 xvfb=${4:-}
out=$work/out.txt
fail() { echo "FAIL $mode: $*"; echo "--- output"; cat "$out"; exit 1; }
errors() { grep -c '\[error\]' "$1"; }

rm -rf "$work"
mkdir -p "$work/data"
: >"$out"
# Runs the game with a time limit; sets rc.
run() { timeout 60 "$@" >"$out" 2>&1; rc=$?; }

case $mode in
  stopped-startup)
    mkdir -p "$work/empty/Android"
    pkg=$(dirname "$tamble")/package
    cp -r "$pkg/boot" "$pkg/settings.json" "$work/empty/"
    run "$tamble" --headless --data-dir "$work/data" --package-dir "$work/empty"
    [ $rc -eq 1 ] || fail "exit code $rc, expected 1"
    [ "$(errors "$out")" -eq 1 ] || fail "not exactly one error line"
    grep -q '\[error\] Start-up stopped: .*packaged version file' "$out" || fail "no start-up line"
    grep -q 'Stopped after [0-9]* frames' "$work/data/tamble.log" || fail "no clean shutdown in the log" ;;
  bad-data-dir)
    : >"$work/file"
    run "$tamble" --headless --frames 5 --data-dir "$work/file/data"
    [ $rc -eq 1 ] || fail "exit code $rc, expected 1"
    [ "$(wc -l <"$out")" -eq 1 ] || fail "not one line"
    grep -q "persistent folder $work/file/data cannot be used" "$out" || fail "no persistent-folder line"
    if grep -q 'Engine started' "$out"; then fail "the game ran"; fi ;;
  headless-shot)
    run "$tamble" --headless --frames 5 --data-dir "$work/data" --screenshot "$work/shot.png"
    [ $rc -eq 2 ] || fail "exit code $rc, expected 2"
    grep -q -- '--screenshot needs a window and cannot be used with --headless' "$out" || fail "no usage line"
    [ ! -e "$work/data/tamble.log" ] || fail "the game ran" ;;
  bad-shot)
    [ -n "$xvfb" ] || { echo "PASS $mode (no Xvfb)"; exit 0; }
    # The game's own exit code, not the display wrapper's.
    run "$xvfb" -s "-screen 0 1280x720x24" sh -c '"$0" "$@"; echo "game exit code $?"' "$tamble" --frames 3 \
      --data-dir "$work/data" --screenshot "$work/no-such-folder/shot.png"
    rc=$(sed -n 's/^game exit code //p' "$out")
    [ "$rc" = 1 ] || fail "exit code $rc, expected 1"
    [ "$(errors "$out")" -eq 1 ] || fail "not exactly one error line"
    grep -q "\[error\] Screenshot could not be written to $work/no-such-folder/shot.png" "$out" ||
      fail "no screenshot line" ;;
  sigterm|sigint)
    sig=$(echo "$mode" | tr a-z A-Z)
    "$tamble" --headless --data-dir "$work/data" >"$out" 2>&1 &
    pid=$!
    log=$work/data/tamble.log
    # Info lines reach the file while the game runs, within about a second.
    i=0
    until grep -q 'Tables loaded' "$log" 2>/dev/null; do
      i=$((i + 1))
      [ $i -le 100 ] || { kill -KILL $pid; fail "no 'Tables loaded' line in the log file after 10 s"; }
      sleep 0.1
    done
    sleep 1
    kill -s "${sig#SIG}" $pid
    i=0
    while kill -0 $pid 2>/dev/null; do
      i=$((i + 1))
      [ $i -le 50 ] || { kill -KILL $pid; fail "still running 5 s after $sig"; }
      sleep 0.1
    done
    wait $pid
    rc=$?
    [ $rc -eq 0 ] || fail "exit code $rc after $sig"
    line=$(grep -o "Stopped after [0-9]* frames on $sig" "$log") || fail "no Stopped line in the log file"
    frames=$(echo "$line" | tr -dc 0-9)
    # Paced at 40 frames a second: at most twelve seconds of frames, not millions. A loaded
    # machine may give fewer than 40 in the second we wait, so only "it ran" bounds it below.
    [ "$frames" -ge 1 ] && [ "$frames" -le 480 ] || fail "$frames frames: the run was not paced"
    [ "$(errors "$log")" -eq 0 ] || fail "error line in the log" ;;
  no-display)
    run env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$tamble" --frames 3 --data-dir "$work/data"
    [ $rc -eq 1 ] || fail "exit code $rc, expected 1"
    grep -q '\[error\] No display to open a window on' "$out" || fail "no no-display line"
    grep -q 'the window could not be opened; try --headless' "$out" || fail "no hint to run headless"
    if grep -q 'Engine started' "$out"; then fail "the game ran without a window"; fi ;;
  offscreen-asked)
    run env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen "$tamble" --frames 3 --data-dir "$work/data"
    # A machine whose GL cannot draw off screen has no window either way: that is not this check.
    if grep -q 'No OpenGL 3.3 core context\|GLEW failed' "$out"; then echo "PASS $mode (no off-screen GL)"; exit 0; fi
    [ $rc -eq 0 ] || fail "exit code $rc, expected 0"
    grep -q 'Engine started with a window' "$out" || fail "no windowed start" ;;
  quiet-audio)
    [ -n "$xvfb" ] || { echo "PASS $mode (no Xvfb)"; exit 0; }
    run "$xvfb" -s "-screen 0 1280x720x24" env -u SDL_AUDIODRIVER "$tamble" --frames 3 --data-dir "$work/data"
    grep -q '\[info\] Audio: ' "$out" || fail "no audio line"
    if grep -q 'ALSA lib' "$out"; then fail "the audio probe printed ALSA's errors"; fi ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
echo "PASS $mode"
