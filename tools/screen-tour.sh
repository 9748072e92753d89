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
# The points, in order: the title's intro with the logo rising, the intro's white flash, the title menu, the
# new-game submenu, the extra submenu and the exit question. Each later screen adds its own points below.
# The save and load screens: a story run first (day 1; the cancel key calls the save screen) saves into slot 2
# and types a comment (save-comment-typing, then save-screen); the title's run ends on its load screen with that
# slot filled (load-screen).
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
# Started before, at 1280 x 720 in a window, with the second day reached (the new-game submenu opens).
"$build/tools/orvane-settings" screen-mode=0 window-type=0 global4=1 global2=1 >/dev/null

# A button of the 1280-wide layout: the centre of its cell (w x h) at (x, y).
at() { echo "$(($1 + $3 / 2)),$(($2 + $4 / 2))"; }
new_game=$(at 1174 476 96 36)
extra=$(at 1174 556 96 36)
exit_button=$(at 1174 636 96 36)

# Runs the game once with the arguments, saving each name:frame point of $points, with the input $input.
run_points() {
  local snapshots="" p name
  for p in $points; do
    snapshots="$snapshots${p#*:}:$work/${p%%:*}.bmp;"
  done
  (cd "$build/game" && env -u SDL_VIDEODRIVER DISPLAY="$display" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" ORVANE_FIXED_CLOCK=1 \
    ORVANE_INPUT="$input" \
    ORVANE_SNAPSHOT="$snapshots" ./orvane "$@") &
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
}

# The save screen from day 1: the cancel key calls it (settings 8 = 3), no questions (11 = 0); slot 2 saved, its
# comment typed through the input method and stored by a second click on the comment button.
"$build/tools/orvane-settings" 8=3 11=0 >/dev/null
slot2=$(at 408 112 356 190)
comment2=$(at 696 226 56 26)
points="save-comment-typing:640 save-screen:700"
input="key@500:Escape;click@590:$slot2;click@610:$comment2;text@620:セーブのテスト;click@660:$comment2"
run_points --scene 16
"$build/tools/orvane-settings" 8=0 11=1 >/dev/null

# name:frame of each point, and the input that leads there. The logo goes on to the title with a 30-frame
# fade; the intro's timings are those of the sample's cfg/init.ini. The load screen ends it.
load_button=$(at 1174 516 96 36)
points="intro-logo:110 intro-flash:190 title-menu:400 new-game-menu:440 extra-menu:490 exit-question:540 load-screen:660"
input="click@420:$new_game;key@460:Escape;click@470:$extra;key@510:Escape;click@520:$exit_button;key@560:Escape;click@580:$load_button"
run_points
