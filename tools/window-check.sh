#!/usr/bin/env bash
# Opens the game in a real X11 window on a virtual screen (Xvfb) and saves a screenshot of that screen, so
# that the window can be checked without a desktop (in a user data folder of its own, so the user's settings and
# read-text records stay as they are). Needs xvfb, x11-utils and x11-apps.
#   tools/window-check.sh [screenshot.png [game arguments...]]   (default: window-check.png in the current folder)
# e.g. tools/window-check.sh movie.png --movie movie/sample.wmv   (its colours fill the window, fitted to its width)
# ORVANE_BUILD names the build folder (default build); ORVANE_NO_BUILD=1 uses it as it is, without building.
# ORVANE_SHOT_WAIT is the time in seconds between the window's appearing and the screenshot (default 1).
set -euo pipefail
out=$(realpath -m "${1:-window-check.png}")
shift || true
cd "$(dirname "$0")/.."
build=${ORVANE_BUILD:-build}
for tool in Xvfb xwd xwininfo python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install xvfb x11-utils x11-apps python3)" >&2; exit 1; }
done
if [ "${ORVANE_NO_BUILD:-0}" != 1 ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target orvane >/dev/null
fi
. tools/xvfb-lib.sh
work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb 1600x1000x24 "$work"
# The game's settings and read-text records go to a folder of this check's own.
private_user_data "$work"
(cd "$build/game" && env -u SDL_VIDEODRIVER DISPLAY="$display" ./orvane "$@") &
game=$!
# Up to twenty seconds for the window (a loaded machine starts slowly), then a second (or the time asked for) for
# its first frames.
shown=0
for _ in $(seq 100); do
  DISPLAY="$display" xwininfo -root -tree | grep -i orvane >/dev/null && { shown=1; break; }
  sleep 0.2
done
[ "$shown" = 1 ] || { echo "no game window" >&2; kill -TERM "$game"; exit 1; }
sleep "${ORVANE_SHOT_WAIT:-1}"
DISPLAY="$display" xwd -root -silent > "$out.xwd"
kill -TERM "$game"   # SIGTERM ends the game without asking
wait "$game" || true
tools/xwd-to-png.py "$out.xwd" "$out"
rm -f "$out.xwd"
echo "screenshot: $out"
