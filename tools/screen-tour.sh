#!/usr/bin/env bash
# A tour of the game's screens: the real game in an X11 window on a virtual screen (Xvfb, as
# tools/window-check.sh runs it), in a user data folder of its own, at 1280 x 720, driven by scripted input
# (ORVANE_INPUT: clicks on the named buttons at their layout places and keys, at presented frames, on the fixed
# clock so that every run meets the same frames), saving a PNG of the frame the window presented at each named
# point (the device's snapshot of that frame, ORVANE_SNAPSHOT, so that a point is caught exactly however fast
# the game runs) into one folder. Sound goes to SDL's dummy driver unless SDL_AUDIODRIVER names another. Needs
# xvfb and python3.
#   tools/screen-tour.sh [folder]   (default: screen-tour in the current folder)
# ORVANE_BUILD names the build folder (default build); ORVANE_NO_BUILD=1 uses it as it is, without building.
#
# The points, in order: the start-up chooser of a first start with the preview of 1280 x 720, the logo during its
# second break-up, the title's intro with the logo rising, the intro's white flash, the title menu, the new-game
# submenu, the extra submenu and the exit question. Each later screen adds its own points below.
set -euo pipefail
out=$(realpath -m "${1:-screen-tour}")
cd "$(dirname "$0")/.."
build=${ORVANE_BUILD:-build}
for tool in Xvfb python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install xvfb python3)" >&2; exit 1; }
done
if [ "${ORVANE_NO_BUILD:-0}" != 1 ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target orvane orvane-settings >/dev/null
fi
. tools/xvfb-lib.sh
work=$(mktemp -d)
xvfb=""
game=""
trap '[ -n "$game" ] && kill -TERM "$game" 2>/dev/null; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb 1600x1000x24 "$work"
private_user_data "$work"
mkdir -p "$out"
# A first start (the chooser comes), in a window, with the second day reached (the new-game submenu opens).
"$build/tools/orvane-settings" screen-mode=0 global2=1 >/dev/null

# A button of the 1280-wide layout: the centre of its cell (w x h) at (x, y).
at() { echo "$(($1 + $3 / 2)),$(($2 + $4 / 2))"; }
new_game=$(at 1174 476 96 36)
extra=$(at 1174 556 96 36)
exit_button=$(at 1174 636 96 36)

# name:frame of each point, and the input that leads there. On the chooser (800 x 600, unscaled): 1280 x 720
# clicked (the preview follows the pointer), OK, and yes in the 1280 x 720 window. Clicks beside everything
# shorten the logo's fades, holds and first break-up; its last 60 frames stay, and it goes on to the title with a
# 30-frame fade. The intro's timings are those of the sample's cfg/init.ini.
size0=$(at 278 361 100 40)
ok=$(at 369 461 100 40)
yes=$(at 374 276 140 40)
points="start-up-chooser:40 logo-break-up:215 intro-logo:445 intro-flash:525 title-menu:735 new-game-menu:775"
points="$points extra-menu:825 exit-question:875"
input="click@10:$size0;click@45:$ok;click@70:$yes"
for f in 150 155 160 200 205; do input="$input;click@$f:20,20"; done
input="$input;click@755:$new_game;key@795:Escape;click@805:$extra;key@845:Escape;click@855:$exit_button"
snapshots=""
for p in $points; do
  snapshots="$snapshots${p#*:}:$work/${p%%:*}.bmp;"
done

(cd "$build/game" && env -u SDL_VIDEODRIVER DISPLAY="$display" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" ORVANE_FIXED_CLOCK=1 \
  ORVANE_INPUT="$input" \
  ORVANE_SNAPSHOT="$snapshots" ./orvane) &
game=$!
# Each point: once the game has written its frame, the frame becomes a PNG.
for p in $points; do
  name=${p%%:*}
  for _ in $(seq 1200); do
    [ -s "$work/$name.bmp" ] && break
    kill -0 "$game" 2>/dev/null || { echo "the game ended before $name" >&2; exit 1; }
    sleep 0.05
  done
  [ -s "$work/$name.bmp" ] || { echo "the game did not reach $name" >&2; exit 1; }
  sleep 0.2
  python3 - "$work/$name.bmp" "$out/$name.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
offset, = struct.unpack_from("<I", data, 10)
width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
step = bits // 8
pitch = (width * step + 3) & ~3
rows = []
for y in range(abs(height)):
    src = (abs(height) - 1 - y) if height > 0 else y
    line = data[offset + src * pitch: offset + src * pitch + width * step]
    rgb = bytearray()
    for x in range(width):
        b, g, r = line[x * step: x * step + 3]
        rgb += bytes((r, g, b))
    rows.append(b"\0" + bytes(rgb))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, abs(height), 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PY
  echo "$out/$name.png"
done
kill -TERM "$game"   # SIGTERM ends the game without asking
wait "$game" || true
game=""
