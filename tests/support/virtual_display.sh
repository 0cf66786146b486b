#!/bin/sh
# Runs a command on a virtual display of its own. The X server picks a free display number itself
# (-displayfd binds the first free one), so runs started at once never share a display and none can
# close another's.  Usage: virtual_display.sh [-s "SERVER ARGS"] COMMAND [ARGS...]
set -u
server_args="-screen 0 1280x720x24"
if [ "${1:-}" = "-s" ]; then
    server_args=$2
    shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [-s \"SERVER ARGS\"] COMMAND [ARGS...]" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "$0: Xvfb is not installed" >&2; exit 3; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/tamble_display.XXXXXX") || exit 1
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The server writes its display number to fd 3 once it takes connections; the read ends empty when it
# dies first. It never resets when its last client goes: a test that opens one window after another would
# otherwise meet a server in the middle of its reset, slow on a busy machine, and find no display.
mkfifo "$dir/number" || exit 1
# shellcheck disable=SC2086 # the server arguments are words
Xvfb -displayfd 3 -nolisten tcp -noreset $server_args 3>"$dir/number" >"$dir/server.log" 2>&1 &
server=$!
read -r number <"$dir/number" || number=
case $number in
    '' | *[!0-9]*)
        echo "$0: the virtual display did not start:" >&2
        cat "$dir/server.log" >&2
        exit 1 ;;
esac
DISPLAY=:$number "$@"
