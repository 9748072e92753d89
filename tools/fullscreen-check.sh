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
#     picture, the lower-band panel below and black bars at the sides.
#   tools/fullscreen-check.sh --desktop-restore [screenshot.png]
#     A check that passes or fails (exit code 0 or 1): with a window manager (openbox) on the virtual screen, the
#     game started full screen in window type 12 (800 x 600) goes back to a window when the desktop takes its
#     full-screen state away (the window manager's "remove full screen", as wmctrl -b remove,fullscreen asks
#     for): the window must be 800 x 600 again and wholly on the screen, and the screen mode the game keeps (what
#     the settings screen shows, saved when it ends) must be WINDOW (0). The screenshot shows the window then.
#     Needs xvfb, x11-utils, openbox and wmctrl.
#   tools/fullscreen-check.sh --strip-window [screenshot.png]
#     The same check for the game's own way out: the pointer at the top edge of the screen drops the caption strip
#     down, and a click on its WINDOW button must give back the window in the same way. It is made twice: window
#     type 12 (4:3) on the 1920 x 1080 screen, with bars at the picture's sides, and window type 0 (1280 x 720,
#     16:9) on a 1600 x 1000 screen, with bars above and below the picture, so that the screen's top edge lies
#     above the picture's. The screenshots (screenshot-type12.png and screenshot-type0.png) show the strip with the
#     pointer on its WINDOW button. Needs xdotool too.
#
# ORVANE_BUILD names the build folder (default build); ORVANE_NO_BUILD=1 uses it as it is, without building.
set -euo pipefail
game=0
restore=0
leave=""
case "${1:-}" in
  --desktop-restore | --strip-window)
    restore=1
    game=1
    leave=${1#--}
    out=$(realpath -m "${2:-fullscreen-$leave.png}")
    set --
    ;;
esac
# A screenshot path is taken from the folder the script was started in, as in the other checks.
caller=$PWD
cd "$(dirname "$0")/.."
build=${ORVANE_BUILD:-build}
for tool in Xvfb xwd python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install xvfb x11-utils python3)" >&2; exit 1; }
done
if [ "$restore" = 1 ]; then
  :
elif [ "${1:-}" = "--game" ]; then
  game=1
  type=${2:?window type}
  out=$(cd "$caller" && realpath -m "${3:-fullscreen-type${type}.png}")
  shift $(( $# < 3 ? $# : 3 ))
else
  width=${1:?width}
  height=${2:?height}
  out=$(cd "$caller" && realpath -m "${3:-fullscreen-${width}x${height}.png}")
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
wm=""
check=""
trap '[ -n "$check" ] && kill -TERM "$check" 2>/dev/null; [ -n "$wm" ] && kill "$wm" 2>/dev/null;
      [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
# Every run in a user data folder of this check's own.
private_user_data "$work"
if [ "$restore" = 1 ]; then
  command -v wmctrl >/dev/null || { echo "missing wmctrl (tools/install-deps.sh installs it)" >&2; exit 1; }
  [ "$leave" = desktop-restore ] || command -v xdotool >/dev/null || { echo "missing xdotool" >&2; exit 1; }
  # leave_full_screen TYPE WIDTH HEIGHT SCREEN_WIDTH SCREEN_HEIGHT SHOT: the game started full screen in window
  # type TYPE (a client of WIDTH x HEIGHT) on a virtual screen of that size leaves full screen by the way the
  # check names; fails unless it is then a window of its own size wholly on the screen in the screen mode WINDOW.
  leave_full_screen() {
    local type=$1 width=$2 height=$3 sw=$4 sh=$5 shot=$6
    start_xvfb "${sw}x${sh}x24" "$work"
    start_wm "$work"
    "$build/tools/orvane-settings" screen-mode=32 window-type="$type" global4=1 >/dev/null
    (cd "$build/game" && env -u SDL_VIDEODRIVER DISPLAY="$display" ./orvane --scenario scr/sample.txt) 2>"$work/stderr" &
    check=$!
    # The client window's size and place on the screen: "width height x y".
    geometry() {
      local id
      id=$(DISPLAY="$display" xwininfo -root -tree 2>/dev/null | awk '/"orvane"/ { print $1; exit }')
      [ -n "$id" ] || return 1
      DISPLAY="$display" xwininfo -id "$id" 2>/dev/null |
        awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
             /^ *Width/ { w = $NF } /^ *Height/ { h = $NF } END { print w, h, x, y }'
    }
    local full="" after=""
    for _ in $(seq 300); do
      full=$(geometry || true)
      [ "${full%% *}" = "$sw" ] && break
      kill -0 "$check" 2>/dev/null || { echo "FAILED: the game ended before its window showed" >&2; cat "$work/stderr" >&2; return 1; }
      sleep 0.2
    done
    echo "type $type full screen on ${sw} x ${sh}: window $full"
    [ "${full%% *}" = "$sw" ] || { echo "FAILED: the game did not start in full screen" >&2; return 1; }
    sleep 1
    if [ "$leave" = desktop-restore ]; then
      # The desktop takes full screen back.
      DISPLAY="$display" wmctrl -r orvane -b remove,fullscreen
    else
      # The strip drops down when the pointer reaches the screen's top edge, whatever the bars around the picture.
      # Its WINDOW button is the middle one of the three at its right end, each four strip heights wide (the strip
      # is a caption's 29 client pixels high): its middle, client x WIDTH - 174 and y 14, on the screen.
      local button
      button=$(awk -v w="$width" -v h="$height" -v sw="$sw" -v sh="$sh" 'BEGIN {
        s = sw / w < sh / h ? sw / w : sh / h
        printf "%d %d", (sw - w * s) / 2 + (w - 174) * s, (sh - h * s) / 2 + 14 * s }')
      DISPLAY="$display" xdotool mousemove $((sw / 2)) $((sh / 3))
      sleep 0.5
      DISPLAY="$display" xdotool mousemove $((sw / 2)) 0
      sleep 0.5
      DISPLAY="$display" xdotool mousemove ${button% *} ${button#* }
      sleep 2
      DISPLAY="$display" xwd -root -silent > "$shot.xwd"
      DISPLAY="$display" xdotool click 1
    fi
    for _ in $(seq 50); do
      sleep 0.2
      after=$(geometry || true)
      [ "${after%% *}" = "$width" ] && break
    done
    sleep 1
    after=$(geometry || true)
    [ "$leave" = desktop-restore ] && DISPLAY="$display" xwd -root -silent > "$shot.xwd"
    kill -TERM "$check"   # SIGTERM ends the game without asking; it saves its settings record
    wait "$check" || true
    check=""
    kill "$wm" "$xvfb" 2>/dev/null || true
    wait "$wm" "$xvfb" 2>/dev/null || true
    wm=""
    xvfb=""
    local mode
    mode=$("$build/tools/orvane-settings" | sed -n 's/.*screen mode \([0-9]*\).*/\1/p')
    tools/xwd-to-png.py "$shot.xwd" "$shot"
    rm -f "$shot.xwd"
    echo "after $leave: window $after, screen mode kept $mode; screenshot: $shot"
    local w h x y
    read -r w h x y <<<"$after"
    if [ "$w" != "$width" ] || [ "$h" != "$height" ] || [ "$x" -lt 0 ] || [ "$y" -lt 0 ] ||
       [ $((x + w)) -gt "$sw" ] || [ $((y + h)) -gt "$sh" ] || [ "$mode" != 0 ]; then
      echo "FAILED: the game must be a $width x $height window on the screen, in the screen mode WINDOW (0)" >&2
      return 1
    fi
  }
  if [ "$leave" = desktop-restore ]; then
    leave_full_screen 12 800 600 1920 1080 "$out"
  else
    leave_full_screen 12 800 600 1920 1080 "${out%.png}-type12.png"
    leave_full_screen 0 1280 720 1600 1000 "${out%.png}-type0.png"
  fi
  echo "passed"
  exit 0
fi
start_xvfb 1920x1080x24 "$work"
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
  check=""
else
  env -u SDL_VIDEODRIVER DISPLAY="$display" "$build/tools/orvane-present-check" "$width" "$height" 4 &
  check=$!
  sleep 2.5
  DISPLAY="$display" xwd -root -silent > "$out.xwd"
  wait "$check" || true
  check=""
fi
tools/xwd-to-png.py "$out.xwd" "$out"
rm -f "$out.xwd"
echo "screenshot: $out"
