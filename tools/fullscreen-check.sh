#!/usr/bin/env bash
# Full screen on a 1920 x 1080 virtual screen (Xvfb), saved as a screenshot, to check how full screen scales the
# game's picture (its shape kept, black bars where the shapes differ). Needs xvfb, x11-utils and python3.
#
#   tools/fullscreen-check.sh WIDTH HEIGHT [screenshot.png]
#     A test picture of that client size through the presenting path alone (default fullscreen-WIDTHxHEIGHT.png).
#   tools/fullscreen-check.sh --game TYPE [screenshot.png [game arguments...]]
#     The game itself, started full screen in window type TYPE (0 1280 x 720, 1 1024 x 576, 2 800 x 450,
#     10 1280 x 960, 11 1024 x 768, 12 800 x 600) by a settings record written beforehand into a user data folder
#     of its own; the game plays the sample scenario unless arguments are given (default fullscreen-typeTYPE.png).
#     On the 4:3 types the game's 1280 x 720 layout fills the upper three quarters of its picture (the band below
#     is a lower-band picture's): type 12 shows the sample scenario's 1440 x 810 at the top of a centred 1440 x 1080
#     picture, black below and between black bars at the sides.
#
# ORVANE_BUILD names the build folder (default build); ORVANE_NO_BUILD=1 uses it as it is, without building.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ORVANE_BUILD:-build}
for tool in Xvfb xwd python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install xvfb x11-utils python3)" >&2; exit 1; }
done
game=0
if [ "${1:-}" = "--game" ]; then
  game=1
  type=${2:?window type}
  out=$(realpath -m "${3:-fullscreen-type${type}.png}")
  shift $(( $# < 3 ? $# : 3 ))
else
  width=${1:?width}
  height=${2:?height}
  out=$(realpath -m "${3:-fullscreen-${width}x${height}.png}")
fi
if [ "${ORVANE_NO_BUILD:-0}" != 1 ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  if [ "$game" = 1 ]; then
    cmake --build "$build" --target orvane orvane-settings sample-pictures sample-scenarios >/dev/null
  else
    cmake --build "$build" --target orvane-present-check >/dev/null
  fi
fi
. tools/xvfb-lib.sh
work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb 1920x1080x24 "$work"
# Every run in a user data folder of this check's own.
private_user_data "$work"
if [ "$game" = 1 ]; then
  # The settings record the game reads at start (started before: the stored type, not the safe display).
  "$build/tools/orvane-settings" screen-mode=32 window-type="$type" global4=1
  [ $# -gt 0 ] || set -- --scenario scr/sample.txt
  (cd "$build/game" && env -u SDL_VIDEODRIVER DISPLAY="$display" ./orvane "$@") &
  check=$!
  sleep 4
  DISPLAY="$display" xwd -root -silent > "$out.xwd"
  kill -TERM "$check"   # SIGTERM ends the game without asking
  wait "$check" || true
else
  env -u SDL_VIDEODRIVER DISPLAY="$display" "$build/tools/orvane-present-check" "$width" "$height" 4 &
  check=$!
  sleep 2.5
  DISPLAY="$display" xwd -root -silent > "$out.xwd"
  wait "$check" || true
fi
tools/xwd-to-png.py "$out.xwd" "$out"
rm -f "$out.xwd"
echo "screenshot: $out"
