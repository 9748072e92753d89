#!/usr/bin/env bash
# Shows the setup program's four dialogs (101 menu, 104 edition choice, 106 install folder, 107 closing notice)
# and its two message boxes in a row (the confirmation, answered with Enter, then an error box) in real X11
# windows on a virtual screen (Xvfb), drawn by the dialog host and the message box path, and saves a screenshot
# of each. Needs xvfb, x11-apps and xdotool.
#   tools/setup-dialog-check.sh [folder]     (default: setup-dialog-check in the current folder)
# Writes dialog-101.png, dialog-104.png, dialog-106.png, dialog-107.png, message-box-1.png, message-box-2.png,
# and ends with a non-zero exit code when one of them showed no window.
# ORVANE_BUILD names the build folder (default build); ORVANE_NO_BUILD=1 uses it as it is, without building.
set -euo pipefail
out=$(realpath -m "${1:-setup-dialog-check}")
mkdir -p "$out"
cd "$(dirname "$0")/.."
build=${ORVANE_BUILD:-build}
for tool in Xvfb xwd xdotool python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install xvfb x11-apps xdotool python3)" >&2; exit 1; }
done
if [ "${ORVANE_NO_BUILD:-0}" != 1 ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target setup-dialog-view >/dev/null
fi
viewer=$(realpath -m "$build")/setup/setup-dialog-view
work=$(mktemp -d)
xvfb=""
view=""
trap '[ -n "$view" ] && kill "$view" 2>/dev/null; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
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
. tools/xvfb-lib.sh
start_xvfb 800x600x24 "$work"
private_user_data "$work"
export DISPLAY=$display
# Set when a window did not appear: the screenshots are still taken, and the check fails at its end.
missing=0
shot() {
  xwd -root -silent > "$work/shot.xwd"
  tools/xwd-to-png.py "$work/shot.xwd" "$out/$1"
  echo "$out/$1"
}
# Waits up to ten seconds for a window of the viewer to show.
wait_window() {
  for _ in $(seq 50); do
    kill -0 "$view" 2>/dev/null || break   # a viewer that ended shows nothing
    xdotool search --onlyvisible --pid "$view" >/dev/null 2>&1 && { sleep 1; return 0; }
    xdotool search --onlyvisible --name . >/dev/null 2>&1 && { sleep 1; return 0; }
    sleep 0.2
  done
  echo "no window appeared" >&2
  return 1
}
for dialog in 101 104 106 107; do
  (cd "$work" && exec env -u SDL_VIDEODRIVER "$viewer" --dialog "$dialog" picture.bmp data >/dev/null) &
  view=$!
  wait_window || missing=1
  shot "dialog-$dialog.png"
  kill "$view" 2>/dev/null || true
  wait "$view" 2>/dev/null || true
  view=""
  sleep 0.5
done
(cd "$work" && exec env -u SDL_VIDEODRIVER "$viewer" --message-boxes > "$work/answers.txt") &
view=$!
wait_window || missing=1
shot message-box-1.png
xdotool key --clearmodifiers Return
sleep 2
shot message-box-2.png
xdotool key --clearmodifiers Return
sleep 1
kill "$view" 2>/dev/null || true
wait "$view" 2>/dev/null || true
view=""
echo "answers: $(tr '\n' ' ' < "$work/answers.txt")"
if [ "$missing" != 0 ]; then
  echo "a window did not appear: the check failed" >&2
  exit 1
fi
