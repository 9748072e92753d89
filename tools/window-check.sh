#!/usr/bin/env bash
# Opens the game in a real X11 window on a virtual screen (Xvfb) and saves a screenshot of that screen, so
# that the window can be checked without a desktop (in a user data folder of its own, so the user's settings and
# read-text records stay as they are). Needs xvfb, x11-utils and x11-apps.
#   tools/window-check.sh [screenshot.png [game arguments...]]   (default: window-check.png in the current folder)
# e.g. tools/window-check.sh movie.png --movie movie/sample.wmv   (its colours fill the window, fitted to its width)
# ORVANE_BUILD names the build folder (default build); ORVANE_NO_BUILD=1 uses it as it is, without building.
# ORVANE_SHOT_WAIT is the time in seconds between the window's appearing and the screenshot (default 1).
# ORVANE_CHECK_CLICKS=<n> clicks the window n times, ORVANE_CHECK_CLICK_GAP seconds apart (1), before the
# screenshot, which waits ORVANE_CHECK_WAIT seconds (1) after the last; ORVANE_CHECK_DEBUG=1 starts the game with
# "DebugMode" 1 (a copy of cfg/init.ini in a start folder of the check's own) and shows the debug overlay (F8).
# ORVANE_CHECK_SETTINGS="<orvane-settings arguments>" writes the settings record the game starts with.
# e.g. ORVANE_CHECK_CLICKS=16 ORVANE_CHECK_DEBUG=1 ORVANE_CHECK_WAIT=3 tools/window-check.sh tour.png --scenario scr/tour.txt
#      (the layer tour's heavy frame with the frame rate in the overlay)
#
# Two checks that pass or fail (exit code 0 or 1), each saying what it saw:
#   tools/window-check.sh --no-display
#     The game started without a display (no DISPLAY, no SDL_VIDEODRIVER) makes no window: it must end at once
#     with a non-zero exit code and one line on stderr saying why, never run on unseen.
#   tools/window-check.sh --key-taps [screenshot.png]
#     Key taps shorter than a frame: on a virtual screen with a window manager (openbox), the sample scenario is
#     played by Space taps alone (xdotool key --delay 0: each press released at once, between two of the game's
#     frames), one every 0.4 seconds, and the game must end by itself when the scenario has run out, within
#     ORVANE_CHECK_TAPS taps (150); the screenshot shows the window after the third tap. Needs xvfb, x11-utils,
#     xdotool and openbox.
set -euo pipefail
mode=shot
case "${1:-}" in
  --no-display) mode=no-display; shift ;;
  --key-taps) mode=key-taps; shift ;;
esac
out=$(realpath -m "${1:-window-check.png}")
shift || true
cd "$(dirname "$0")/.."
build=${ORVANE_BUILD:-build}
clicks=${ORVANE_CHECK_CLICKS:-0}
debug=${ORVANE_CHECK_DEBUG:-0}
tools="Xvfb xwd xwininfo python3"
{ [ "$clicks" != 0 ] || [ "$debug" = 1 ]; } && tools="$tools xdotool"
for tool in $tools; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install xvfb x11-utils x11-apps xdotool python3)" >&2; exit 1; }
done
if [ "${ORVANE_NO_BUILD:-0}" != 1 ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target orvane sample-pictures sample-scenarios >/dev/null
fi
. tools/xvfb-lib.sh
work=$(mktemp -d)
xvfb=""
wm=""
game=""
# The game is ended and waited for before its folders go: it saves its records there as it ends.
trap '[ -n "$game" ] && { kill -TERM "$game" 2>/dev/null; wait "$game" 2>/dev/null; }; [ -n "$wm" ] && kill "$wm" 2>/dev/null;
      [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; [ -s "$work/game-errors" ] && cat "$work/game-errors" >&2;
      rm -rf "$work"' EXIT
if [ "$mode" = no-display ]; then
  private_user_data "$work"
  status=0
  (cd "$build/game" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 120 ./orvane \
    --scenario scr/sample.txt) 2>"$work/stderr" || status=$?
  said=$(grep '^orvane: ' "$work/stderr" || true)
  echo "no display: exit code $status; the game said: $said"
  if [ "$status" = 0 ] || [ "$status" = 124 ] || [ "$(printf '%s\n' "$said" | grep -c .)" != 1 ] ||
     ! printf '%s' "$said" | grep -q 'no game window'; then
    echo "FAILED: without a display the game must end at once, non-zero, with one line saying why" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  echo "passed"
  exit 0
fi
start_xvfb 1600x1000x24 "$work"
# The game's settings and read-text records go to a folder of this check's own.
private_user_data "$work"
if [ "$mode" = key-taps ]; then
  command -v xdotool >/dev/null || { echo "missing xdotool" >&2; exit 1; }
  start_wm "$work"
  (cd "$build/game" && env -u SDL_VIDEODRIVER DISPLAY="$display" ASAN_OPTIONS=detect_leaks=0 \
    ./orvane --scenario scr/sample.txt) 2>"$work/stderr" &
  game=$!
  window=""
  for _ in $(seq 300); do
    window=$(DISPLAY="$display" xdotool search --onlyvisible --name '^orvane$' 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    kill -0 "$game" 2>/dev/null || { echo "FAILED: the game ended before its window showed" >&2; exit 1; }
    sleep 0.2
  done
  [ -n "$window" ] || { echo "FAILED: no game window" >&2; exit 1; }
  DISPLAY="$display" xdotool windowactivate --sync "$window" 2>/dev/null ||
    DISPLAY="$display" xdotool windowfocus "$window" 2>/dev/null || true
  # Taps (press and release sent at once, so both reach the game between two of its frames) until the scenario
  # has run out and the game has ended by itself: a tap finishes a page that is still typing or turns it, so
  # about two a message; a game that lets taps go by never ends.
  taps=0
  limit=${ORVANE_CHECK_TAPS:-150}
  while kill -0 "$game" 2>/dev/null && [ "$taps" -lt "$limit" ]; do
    DISPLAY="$display" xdotool key --delay 0 space
    taps=$((taps + 1))
    [ "$taps" = 3 ] && DISPLAY="$display" xwd -root -silent > "$out.xwd"
    sleep 0.4
  done
  status=""
  for _ in $(seq 50); do
    if ! kill -0 "$game" 2>/dev/null; then
      status=0
      wait "$game" || status=$?
      game=""
      break
    fi
    sleep 0.2
  done
  [ -f "$out.xwd" ] && tools/xwd-to-png.py "$out.xwd" "$out" && rm -f "$out.xwd"
  echo "key taps: $taps Space taps; screenshot after the third: $out"
  if [ "$status" != 0 ]; then
    echo "FAILED: the sample scenario did not end after $taps taps (exit status ${status:-still running})" >&2
    grep -v '^ALSA' "$work/stderr" >&2 || true
    exit 1
  fi
  echo "passed: every tap turned a page and the scenario ended"
  exit 0
fi
# ORVANE_CHECK_SETTINGS: a settings record for the start, as orvane-settings takes it (for example
# "window-type=0 52=0 global4=1": the wide window of a game started before).
if [ -n "${ORVANE_CHECK_SETTINGS:-}" ]; then
  # In the game's folder, whose tables name the pictures and tracks marked seen or heard.
  # shellcheck disable=SC2086
  (cd "$build/game" && ../tools/orvane-settings $ORVANE_CHECK_SETTINGS >/dev/null)
fi
# The game reads the settings file cfg/init.ini beside it, or the one ORVANE_SETTINGS_FILE names: here a copy
# with the debug mode on.
start="$build/game"
program=./orvane
settings=
if [ "$debug" = 1 ]; then
  start="$work/start"
  mkdir -p "$start/cfg"
  sed 's/^DebugMode[[:space:]].*/DebugMode\t1/' "$build/game/cfg/init.ini" > "$start/cfg/init.ini"
  settings="$start/cfg/init.ini"
  program="$(realpath "$build/game/orvane")"
fi
# The game's error output goes to a file of the check's own and is shown as the check ends.
start_game() {
  (cd "$start" && env -u SDL_VIDEODRIVER DISPLAY="$display" ${settings:+ORVANE_SETTINGS_FILE="$settings"} "$program" "$@") \
    2>>"$work/game-errors" &
  game=$!
}
start_game "$@"
# Up to three minutes for the window (ORVANE_WINDOW_WAIT seconds: a loaded machine starts a sanitizer build
# slowly; one minute was too little for a test run on two processors), then a second (or the time asked for) for
# its first frames. A game that ends before its window shows fails the check at once, with its exit status; but a
# heavily loaded machine has been seen to refuse the game's first connection to a fresh virtual screen that
# other clients reach, and the game then ends saying so: it is started again, twice at most.
shown=0
starts=1
deadline=$((SECONDS + ${ORVANE_WINDOW_WAIT:-180}))
while [ "$SECONDS" -lt "$deadline" ]; do
  DISPLAY="$display" xwininfo -root -tree | grep -i orvane >/dev/null && { shown=1; break; }
  if ! kill -0 "$game" 2>/dev/null; then
    status=0
    wait "$game" || status=$?
    game=""
    if [ "$starts" -lt 3 ] && grep -q 'no game window: SDL video' "$work/game-errors" 2>/dev/null &&
       DISPLAY="$display" xwininfo -root >/dev/null 2>&1; then
      echo "the game could not open $display (status $status); started again" >&2
      cat "$work/game-errors" >&2
      : > "$work/game-errors"
      starts=$((starts + 1))
      sleep 1
      start_game "$@"
      continue
    fi
    echo "the game ended (status $status) before its window showed" >&2
    exit 1
  fi
  sleep 0.2
done
[ "$shown" = 1 ] || { echo "no game window within ${ORVANE_WINDOW_WAIT:-180} s" >&2; exit 1; }
sleep "${ORVANE_SHOT_WAIT:-1}"
if [ "$clicks" != 0 ] || [ "$debug" = 1 ]; then
  # The pointer over the window's top left corner: its clicks and keys go to the window.
  window=$(DISPLAY="$display" xdotool search --name orvane | head -n 1)
  DISPLAY="$display" xdotool mousemove --window "$window" 8 8
  for _ in $(seq "$clicks"); do
    DISPLAY="$display" xdotool click 1
    sleep "${ORVANE_CHECK_CLICK_GAP:-1}"
  done
  if [ "$debug" = 1 ]; then
    DISPLAY="$display" xdotool windowfocus "$window" 2>/dev/null || true
    # Held for a moment: the overlay looks at the key's state when it draws.
    DISPLAY="$display" xdotool keydown F8
    sleep 0.3
    DISPLAY="$display" xdotool keyup F8
  fi
fi
sleep "${ORVANE_CHECK_WAIT:-1}"
DISPLAY="$display" xwd -root -silent > "$out.xwd"
kill -TERM "$game"   # SIGTERM ends the game without asking
wait "$game" || true
game=""
tools/xwd-to-png.py "$out.xwd" "$out"
rm -f "$out.xwd"
echo "screenshot: $out"
