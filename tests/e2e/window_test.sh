#!/bin/bash
# The window host under a virtual X server: a typed key and a click reach the program, Ctrl+Shift+S saves
# the emulated screen, and that picture is byte-identical to a headless run's screenshot of the same state.
# usage: window_test.sh KV520_BINARY
set -eu
bin=$1
dir=$(mktemp -d /tmp/kv520-window-XXXXXX)
trap 'rm -rf "$dir"' EXIT

# Headless, on the HOLD device's screen: F3 steps the time base (the axis labels change), then a click on
# the TIME/DIV key of the panel opens its popup. The pointer goes there first and rests, as the window
# session's does, so that the press does not depend on how busy the program is when the pointer jumps.
printf 'wait 1 s\nkey f3\nwait 300 ms\nmouse move 60 322\nwait 300 ms\nmouse click left 60 322\nwait 500 ms\nscreenshot %s/headless.png\nquit\n' "$dir" > "$dir/script.txt"
KV520_HOME="$dir/h" "$bin" --headless --script "$dir/script.txt" -- HOLD

# Window at scale 1: 640x480 for the 640x350 screen, so window row 442 is screen row 322.
cat > "$dir/session.sh" <<EOS
#!/bin/bash
set -eu
KV520_HOME="$dir/w" "$bin" --scale 1 --screenshot-dir "$dir/shots" -- HOLD 2>"$dir/window.err" &
pid=\$!
wid=\$(xdotool search --sync --name '^KV520\$' | head -1)
sleep 1.5
xdotool windowfocus --sync \$wid 2>/dev/null || true
xdotool key --window \$wid F3
sleep 0.5
xdotool mousemove --window \$wid 60 442
sleep 0.3
xdotool click --window \$wid 1
sleep 0.8
xdotool key --window \$wid --clearmodifiers ctrl+shift+s
for i in \$(seq 50); do ls "$dir/shots"/*.png >/dev/null 2>&1 && break; sleep 0.1; done
kill -TERM \$pid
wait \$pid
EOS
chmod +x "$dir/session.sh"
mkdir -p "$dir/shots"
xvfb-run -a -s "-screen 0 1280x1024x24" "$dir/session.sh"

shot=$(ls "$dir/shots"/*.png | head -1)
if ! cmp -s "$dir/headless.png" "$shot"; then
    echo "window and headless screenshots differ" >&2
    cp "$dir/headless.png" /tmp/kv520-window-headless-ACTUAL.png
    cp "$shot" /tmp/kv520-window-shot-ACTUAL.png
    exit 1
fi
echo "window and headless screenshots are identical"
