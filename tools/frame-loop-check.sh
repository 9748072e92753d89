#!/usr/bin/env bash
# Measures the game's frame loop: runs the game (by default the sample scenario, which shows its first message
# and waits for a click) for a number of seconds on an SDL video driver and prints what its frame report
# measured: frames a second over the span and the fewest, median and most in any one second, late frames (more than a
# millisecond over their length), skipped frames (updated, not drawn), the longest frame, and the processor
# time of every thread of the game (% of one core; the game thread is marked).
#
#   tools/frame-loop-check.sh [--driver x11|offscreen|dummy] [--seconds N] [--stress WORKERS] [game arguments...]
#
# x11 (the default) opens the window on a virtual screen (Xvfb, 1600 x 1000 x 24) of its own; the game window
# is 1280 x 720 (window type 0). --stress starts `stress-ng --cpu WORKERS` beside the game for the whole run.
# The game runs in a user data folder of its own, so no settings of yours are read or changed. The first second
# (start-up) is not measured. ORVANE_BUILD names the build folder (default build; measure a release build:
# ORVANE_BUILD=build-rel). Needs xvfb for x11 and stress-ng for --stress (tools/install-deps.sh installs both).
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/xvfb-lib.sh
build=${ORVANE_BUILD:-build}
driver=x11
seconds=10
stress=0
while [ $# -gt 0 ]; do
  case "$1" in
    --driver) driver=${2:?driver}; shift 2 ;;
    --seconds) seconds=${2:?seconds}; shift 2 ;;
    --stress) stress=${2:?workers}; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || set -- --scenario scr/sample.txt
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target orvane sample-pictures sample-scenarios >/dev/null
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
private_user_data "$work"
environment=(SDL_VIDEODRIVER="$driver")
if [ "$driver" = x11 ]; then
  command -v Xvfb >/dev/null || { echo "missing Xvfb (apt-get install xvfb)" >&2; exit 1; }
  start_xvfb 1600x1000x24 "$work" || exit 1
  pids+=("$xvfb")
  environment+=(DISPLAY="$display")
fi
if [ "$stress" -gt 0 ]; then
  command -v stress-ng >/dev/null || { echo "missing stress-ng (apt-get install stress-ng)" >&2; exit 1; }
  stress-ng --cpu "$stress" --quiet &
  pids+=($!)
  sleep 1
fi
echo "driver $driver, load: $(cut -d' ' -f1-3 /proc/loadavg)"
(cd "$build/game" && env "${environment[@]}" SDL_AUDIODRIVER=dummy \
   ORVANE_FRAME_REPORT="$seconds:$work/report.txt" timeout $((seconds + 60)) ./orvane "$@") || true
[ -s "$work/report.txt" ] || { echo "the game ended without a frame report" >&2; exit 1; }
cat "$work/report.txt"
# The loop's target: 59.5-60.5 frames a second over the span, no one-second window above 61. Beside the hog
# (--stress) every one-second window keeps 57-63 frames: a stall is forgiven and repaid slowly, never caught up
# in a burst (README "Frame rate on a busy machine").
awk -v stress="$stress" '$1 == "fps" { fps = $2 } $1 == "window_fps_min" { least = $2 } $1 == "window_fps_max" { most = $2 }
     END { if (stress > 0) {
             ok = least >= 57 && most <= 63
             printf "target under load (57-63 frames in every second): %s\n", ok ? "met" : "missed"
           } else {
             ok = fps >= 59.5 && fps <= 60.5 && most <= 61
             printf "target (59.5-60.5 fps, no second above 61): %s\n", ok ? "met" : "missed"
           } }' "$work/report.txt"
