#!/usr/bin/env bash
# Shows the setup program's install-folder dialog in a real X11 window on a virtual screen (Xvfb), drawn by
# the dialog host, and saves a screenshot of that screen. Needs xvfb and x11-apps.
#   tools/setup-dialog-check.sh [screenshot.png]     (default: setup-dialog-check.png in the current folder)
set -euo pipefail
out=$(realpath -m "${1:-setup-dialog-check.png}")
cd "$(dirname "$0")/.."
build=${ORVANE_BUILD:-build}
for tool in Xvfb xwd python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install xvfb x11-apps python3)" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target setup-dialog-view >/dev/null
work=$(mktemp -d)
trap 'kill "$xvfb" "$view" 2>/dev/null || true; rm -rf "$work"' EXIT
# A sample picture (a colour ramp) and a data folder of 3 MB.
python3 - "$work/picture.bmp" <<'PY'
import struct, sys
w, h = 200, 280
rows = b''.join(bytes(b for x in range(w) for b in (x % 256, y % 256, 160)) + b'\0' * ((4 - w * 3 % 4) % 4)
                for y in reversed(range(h)))
open(sys.argv[1], 'wb').write(b'BM' + struct.pack('<IHHI', 54 + len(rows), 0, 0, 54) +
                              struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0) + rows)
PY
mkdir -p "$work/data"
head -c 3145728 /dev/zero > "$work/data/sample.pak"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 800x600x24 -wr >/dev/null 2>&1 &
xvfb=$!
sleep 1
(cd "$work" && env -u SDL_VIDEODRIVER DISPLAY="$display" "$OLDPWD/$build/setup/setup-dialog-view" picture.bmp data) &
view=$!
sleep 3
DISPLAY="$display" xwd -root -silent > "$work/shot.xwd"
tools/xwd-to-png.py "$work/shot.xwd" "$out"
echo "$out"
