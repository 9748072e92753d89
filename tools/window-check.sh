#!/usr/bin/env bash
# Opens the game in a real X11 window on a virtual screen (Xvfb) and saves a screenshot of that screen, so
# that the window can be checked without a desktop. Needs xvfb, x11-utils and x11-apps.
#   tools/window-check.sh [screenshot.png [game arguments...]]   (default: window-check.png in the current folder)
# e.g. tools/window-check.sh movie.png --movie movie/sample.wmv   (its colours fill the window, fitted to its width)
set -euo pipefail
out=$(realpath -m "${1:-window-check.png}")
shift || true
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
(cd "$build/game" && env -u SDL_VIDEODRIVER DISPLAY="$display" ./orvane "$@") &
game=$!
sleep 3
DISPLAY="$display" xwininfo -root -tree | grep -i orvane || { echo "no game window" >&2; kill -TERM "$game"; exit 1; }
DISPLAY="$display" xwd -root -silent > "$out.xwd"
kill -TERM "$game"   # SIGTERM ends the game without asking
wait "$game" || true
tools/xwd-to-png.py "$out.xwd" "$out"
rm -f "$out.xwd"
echo "screenshot: $out"
