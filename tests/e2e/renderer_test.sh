#!/bin/bash
# The window host's two ways of presenting, under a virtual X server whose screen is kept in a file: with
# either renderer the window shows the program's picture (the same colours in the same proportions as a
# headless screenshot of the same state), and the software renderer does so without loading OpenGL.
# usage: renderer_test.sh KV520_BINARY
set -eu
bin=$1
dir=$(mktemp -d /tmp/kv520-renderer-XXXXXX)
trap 'rm -rf "$dir"' EXIT

# The HOLD device's screen stands still, so the window and the headless run show the same state.
printf 'wait 1500 ms\nscreenshot %s/headless.png\nquit\n' "$dir" > "$dir/script.txt"
KV520_HOME="$dir/h" "$bin" --headless --script "$dir/script.txt" -- HOLD

for renderer in software accelerated; do
    mkdir -p "$dir/fb-$renderer"
    cat > "$dir/session.sh" <<EOS
#!/bin/bash
set -eu
KV520_HOME="$dir/w-$renderer" "$bin" --scale 1 --renderer $renderer -- HOLD 2>"$dir/window-$renderer.err" &
pid=\$!
wid=\$(xdotool search --sync --name '^KV520\$' | head -1)
sleep 2
cat /proc/\$pid/maps > "$dir/maps-$renderer"
xdotool getwindowgeometry --shell \$wid > "$dir/geometry-$renderer"
cp "$dir/fb-$renderer/Xvfb_screen0" "$dir/screen-$renderer.xwd"
kill -TERM \$pid
wait \$pid
EOS
    chmod +x "$dir/session.sh"
    xvfb-run -a -s "-screen 0 1024x768x24 -fbdir $dir/fb-$renderer" "$dir/session.sh"
done

python3 - "$dir" <<'EOF'
import struct, sys, zlib
from collections import Counter

d = sys.argv[1]

def png_pixels(path):
    """RGB tuples of an 8-bit RGBA PNG, row by row."""
    data = open(path, 'rb').read()
    pos, idat, width, height = 8, b'', 0, 0
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and colour == 6, (depth, colour)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    raw, stride, bpp = zlib.decompress(idat), width * 4, 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], (prev[i - bpp] if i >= bpp else 0)
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * 4:x * 4 + 3]) for x in range(width)])
        prev = line
    return rows

def window_pixels(renderer):
    """RGB tuples of the window's area of the virtual screen (an XWD image of 32-bit pixels)."""
    data = open(f'{d}/screen-{renderer}.xwd', 'rb').read()
    h = struct.unpack('>25I', data[:100])
    header_size, width, byte_order, bpp, bytes_per_line, ncolours = h[0], h[4], h[7], h[11], h[12], h[19]
    assert bpp == 32, bpp
    geometry = dict(line.split('=') for line in open(f'{d}/geometry-{renderer}').read().split())
    x0, y0, w, hgt = (int(geometry[k]) for k in ('X', 'Y', 'WIDTH', 'HEIGHT'))
    assert (w, hgt) == (640, 480), (w, hgt)
    base = header_size + 12 * ncolours
    rows = []
    for y in range(y0, y0 + hgt):
        row = []
        for x in range(x0, x0 + w):
            p = data[base + y * bytes_per_line + 4 * x:base + y * bytes_per_line + 4 * x + 4]
            b, g, r = (p[0], p[1], p[2]) if byte_order == 0 else (p[3], p[2], p[1])
            row.append((r, g, b))
        rows.append(row)
    return rows

def shares(rows):
    counts = Counter(p for row in rows for p in row)
    total = sum(counts.values())
    return {colour: n / total for colour, n in counts.items()}

expected = shares(png_pixels(f'{d}/headless.png'))
failed = False
for renderer in ('software', 'accelerated'):
    shown = shares(window_pixels(renderer))
    # The 350 rows are stretched to 480 by whole rows: each colour's share moves by a few hundredths at most.
    worst = max(abs(shown.get(c, 0) - expected.get(c, 0)) for c in set(shown) | set(expected))
    if set(shown) != set(expected) or worst > 0.03:
        print(f'{renderer}: the window shows colours {sorted(shown)} (largest share difference {worst:.3f}), '
              f'the program {sorted(expected)}', file=sys.stderr)
        failed = True
    else:
        print(f'{renderer}: the window shows the program\'s {len(shown)} colours, shares within {worst:.3f}')

libraries = [l.split()[-1] for l in open(f'{d}/maps-software') if '/' in l.split()[-1]]
gl = sorted({l for l in libraries if any(k in l for k in ('libGL', 'libEGL', 'libLLVM', '_dri.so', 'swrast'))})
if gl:
    print('the software renderer loaded OpenGL: ' + ', '.join(gl), file=sys.stderr)
    failed = True
else:
    print('the software renderer loaded no OpenGL library')
sys.exit(1 if failed else 0)
EOF
