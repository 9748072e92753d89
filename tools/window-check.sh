#!/usr/bin/env bash
# Opens the game in a real X11 window on a virtual screen (Xvfb) and saves a screenshot of that screen, so
# that the window can be checked without a desktop. Needs xvfb, x11-utils and x11-apps.
#   tools/window-check.sh [screenshot.png]     (default: window-check.png in the current folder)
set -euo pipefail
out=$(realpath -m "${1:-window-check.png}")
cd "$(dirname "$0")/.."
build=${ORVANE_BUILD:-build}
for tool in Xvfb xwd xwininfo python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install xvfb x11-utils x11-apps python3)" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target orvane >/dev/null
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 -wr >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1
(cd "$build/game" && env -u SDL_VIDEODRIVER DISPLAY="$display" ./orvane) &
game=$!
sleep 3
DISPLAY="$display" xwininfo -root -tree | grep -i orvane || { echo "no game window" >&2; kill -TERM "$game"; exit 1; }
DISPLAY="$display" xwd -root -silent > "$out.xwd"
kill -TERM "$game"   # SIGTERM ends the game without asking
wait "$game" || true
# XWD (24- or 32-bit TrueColor) to PNG.
python3 - "$out.xwd" "$out" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
f = struct.unpack('>25I', data[:100])
hsize, w, h, order, bpp, bpl, ncolors = f[0], f[4], f[5], f[7], f[11], f[12], f[19]
off, step, rows = hsize + ncolors * 12, bpp // 8, []
for y in range(h):
    line = data[off + y * bpl: off + y * bpl + w * step]
    out = bytearray(b'\x00')
    for x in range(w):
        px = line[x * step: x * step + step]
        out += bytes((px[2], px[1], px[0]) if order == 0 else (px[-3], px[-2], px[-1]))
    rows.append(bytes(out))
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
open(sys.argv[2], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
                              chunk(b'IDAT', zlib.compress(b''.join(rows), 6)) + chunk(b'IEND', b''))
PY
rm -f "$out.xwd"
echo "screenshot: $out"
