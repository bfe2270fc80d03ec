#!/bin/bash
# The window host under a virtual X server: a typed key and a click reach the program, Ctrl+Shift+S saves
# the emulated screen, and that picture is byte-identical to a headless run's screenshot of the same state.
# Then LIVE on the instrument model: the window keeps showing new pictures while the process, paced to the
# wall clock, stays well under a core (measuring flat out it takes all of one).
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

# LIVE for two seconds: the screen (Xvfb keeps it in a file) changes, and the process's threads spent less
# than half of those two seconds on a processor (the first field of each thread's schedstat, nanoseconds).
cat > "$dir/live.sh" <<EOS
#!/bin/bash
set -eu
KV520_HOME="$dir/live" "$bin" --scale 1 -- LIVE 2>"$dir/live.err" &
pid=\$!
xdotool search --sync --name '^KV520\$' >/dev/null
sleep 1.5
onCpu() { cat /proc/\$pid/task/*/schedstat | awk '{ns += \$1} END {printf "%.0f", ns}'; }
before=\$(onCpu)
cp "$dir/fb-live/Xvfb_screen0" "$dir/live-1.xwd"
sleep 2
cp "$dir/fb-live/Xvfb_screen0" "$dir/live-2.xwd"
echo \$(( \$(onCpu) - before )) > "$dir/live-cpu-ns"
kill -TERM \$pid
wait \$pid
EOS
chmod +x "$dir/live.sh"
mkdir -p "$dir/fb-live"
xvfb-run -a -s "-screen 0 1280x1024x24 -fbdir $dir/fb-live" "$dir/live.sh"
if cmp -s "$dir/live-1.xwd" "$dir/live-2.xwd"; then
    echo "LIVE showed the same picture two seconds apart" >&2
    exit 1
fi
cpu=$(cat "$dir/live-cpu-ns")
echo "LIVE: the picture changes; $((cpu / 20000000)) % of a core over 2 s"
if [ "$cpu" -ge 1000000000 ]; then
    echo "LIVE in the window took $((cpu / 1000000)) ms of processor time in 2 s: it is not paced" >&2
    exit 1
fi
