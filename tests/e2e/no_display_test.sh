#!/bin/bash
# The window host with no display to open a window on: it ends at once with exit status 6 and says what
# to do, instead of running on an invisible screen; a driver without a screen that the user asked for
# with SDL_VIDEODRIVER is used (the program then runs until told to end, through its exit procedure).
# usage: no_display_test.sh KV520_BINARY
set -u
bin=$1
dir=$(mktemp -d /tmp/kv520-nodisplay-XXXXXX)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER KV520_HOME="$dir/a" timeout 10 "$bin" 2>"$dir/err"
status=$?
[ $status -eq 6 ] || fail "no display: exit status $status, expected 6"
grep -q "no display to open a window on" "$dir/err" || grep -q "cannot open a window" "$dir/err" || fail "no message: $(cat "$dir/err")"
grep -q -- "--headless" "$dir/err" || fail "the message does not point to --headless: $(cat "$dir/err")"

env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen KV520_HOME="$dir/b" "$bin" 2>"$dir/err" &
pid=$!
sleep 2
kill -0 $pid 2>/dev/null || fail "the driver asked for was refused: $(cat "$dir/err")"
kill -TERM $pid
wait $pid
status=$?
[ $status -eq 0 ] || fail "asked-for offscreen driver: exit status $status after SIGTERM"
[ -f "$dir/b/C/KV520/KV520.DEF" ] || fail "the exit procedure did not write KV520.DEF"
echo "ok"
