#!/usr/bin/env bash
# Shows a test picture of a window type's client size full screen on a 1920 x 1080 virtual screen (Xvfb) and
# saves a screenshot, to check how full screen scales the game's picture (its shape kept, black bars where the
# shapes differ). Needs xvfb, x11-utils and python3.
#   tools/fullscreen-check.sh WIDTH HEIGHT [screenshot.png]   (default: fullscreen-WIDTHxHEIGHT.png)
set -euo pipefail
width=${1:?width}
height=${2:?height}
out=$(realpath -m "${3:-fullscreen-${width}x${height}.png}")
cd "$(dirname "$0")/.."
build=${ORVANE_BUILD:-build}
for tool in Xvfb xwd python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install xvfb x11-utils python3)" >&2; exit 1; }
done
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target orvane-present-check >/dev/null
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -wr >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1
env -u SDL_VIDEODRIVER DISPLAY="$display" "$build/tools/orvane-present-check" "$width" "$height" 4 &
check=$!
sleep 2.5
DISPLAY="$display" xwd -root -silent > "$out.xwd"
wait "$check" || true
tools/xwd-to-png.py "$out.xwd" "$out"
rm -f "$out.xwd"
echo "screenshot: $out"
