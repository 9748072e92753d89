#!/usr/bin/env bash
# A tour of the game's screens: the real game in an X11 window on a virtual screen (Xvfb, as
# tools/window-check.sh runs it), in a user data folder of its own, at 1280 x 720, driven by scripted input
# (ORVANE_INPUT: clicks on the named buttons at their layout places and keys, waiting for the game's log lines,
# on the fixed clock so that every run meets the same frames), saving a PNG of the frame the window presented at
# each named point (the device's snapshot of that frame, the input's "shot@" items, so that a point is caught
# exactly however fast the game runs) into one folder. A wait or a button that does not come ends the game with
# its reason on stderr and the tour with an error. Sound goes to SDL's dummy driver unless SDL_AUDIODRIVER names another. Needs
# xvfb and python3.
#   tools/screen-tour.sh [folder]   (default: screen-tour in the current folder)
# ORVANE_BUILD names the build folder (default build); ORVANE_NO_BUILD=1 uses it as it is, without building.
#
# The points, in order: the start-up chooser of a first start with the preview of 1280 x 720, the logo during its
# second break-up, the title's intro with the logo rising, the intro's white flash, the title menu, the new-game
# submenu, the extra submenu and the exit question. Each later screen adds its own points below.
# The settings screen: its display page with the preview of 800 x 600 (the pointer left over that button by a
# drag from the panel) and its message page.
# The picture gallery with locked and unlocked entries, its viewer with the bar, and a sub-page slide.
# The replay gallery on a category of locked entries, during a category slide, and on a category with unlocked
# entries (day 1's and a replay twin's) beside a locked one.
# The save and load screens: a second run (the story; the cancel key calls the save screen) saves into slot 2 and
# types a comment (save-comment-typing, then save-screen); a third ends on the title's load screen with that slot
# filled (load-screen).
# The trial selection: a fourth start opens it at once ("--scene 14"); the pointer dragged onto item 3, whose panel
# then stands in place (trial-selection).
# The route guide: a sixth start on a game cleared once (global 50) with an empty sys_3 pack folder beside it: the
# title's bonus message (title-bonus), then the title's new game opens the guide, whose whole-game figures count
# what the earlier runs saw and read; the pointer dragged onto target 2 catches its panel sliding in
# (route-guide-slide) and standing in place with its figures (route-guide).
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

# Each screen adds one block: its points (names, in the order they are reached) and the input that leads there,
# with "shot@<f>:$work/<point>.bmp" items where a point is caught. Buttons are clicked by their layout names and
# the input waits for the game's log lines, so a block does not depend on how many frames the screens before it
# took.
points=""
input=""
# shot <point> <frame>: catch the point at the frame (counted from the last wait's line).
shot() {
  points="$points $1"
  input="$input;shot@$2:$work/$1.bmp"
}
menu_shown="wait@1200:CTitleScene: the menu is shown"

# --- A first start: the start-up chooser (800 x 600, unscaled) with 1280 x 720 clicked (the preview follows the
# pointer), OK, and yes in the 1280 x 720 window; clicks beside everything shorten the logo's fades, holds and
# first break-up (its last 60 frames stay), caught in its second break-up.
input="$input;click@10:328,381"
shot start-up-chooser 40
input="$input;click@45:419,481;click@70:444,296"
for f in 150 155 160 200; do input="$input;click@$f:20,20"; done
input="$input;click@205:20,20"
shot logo-break-up 215

# --- The title (made when the logo's 30-frame fade ends): the intro with the logo rising and its white flash (the
# sample's cfg/init.ini timings), the menu once it is shown, the new-game submenu, the extra submenu and the exit
# question.
input="$input;wait@1200:CSceneFactory::Create() scene 6"
shot intro-logo 110
shot intro-flash 190
input="$input;$menu_shown"
shot title-menu 20
input="$input;button@21:NEW"
shot new-game-menu 60
input="$input;key@61:Escape;$menu_shown;button@10:EXTRA"
shot extra-menu 50
input="$input;key@51:Escape;$menu_shown;button@10:EXIT"
shot exit-question 50

# --- The settings screen from the title's CONFIG: its display page with the preview of 800 x 600 (the pointer
# left over that size button by a drag from the panel; the preview fades in over 26 frames), then its message page
# (the page cross-fade takes 21 frames).
input="$input;key@51:Escape;button@60:CONFIG;wait@600:CSceneFactory::Create() scene 13"
# The screen comes in with a 30-frame transition.
input="$input;drag@40:900,420,771,289"
shot config-display 85
input="$input;click@86:450,44"
shot config-message 115
# Its control page (the tabs cross-fade over 21 frames), then its sound page with the effect preview on (the
# toggle down, the preview looping) and the pointer left over the toggle.
input="$input;click@116:554,44"
shot config-control 145
input="$input;click@146:658,44;click@175:987,302"
shot config-sound 185

# --- The picture gallery from the extra submenu, with two of the sample's entries unlocked (the first and page 0's
# tenth; the others locked), the viewer of the first entry with its bar, back, and a slide to sub-page 2.
(cd "$build/game" && "../tools/orvane-settings" 'seen=ev\ev_kaede01.bmp' 'seen=cg\ev_001_002_000_000_0.bmp' >/dev/null)
input="$input;key@186:Escape;button@220:EXTRA;button@190:CG_VIEW;wait@600:CSceneFactory::Create() scene 9"
shot gallery 60
input="$input;click@70:326,257;wait@600:CSceneFactory::Create() scene 10"
shot viewer 50
input="$input;key@70:Escape;click@110:360,52"
shot gallery-slide 120

# --- The replay gallery from the extra submenu (still open after the picture gallery): its first category (every entry locked), a slide to its fourth
# (84 frames), which shows day 1's entry and a replay twin unlocked beside a locked entry.
"$build/tools/orvane-settings" 'read=scr\qwib_H01.txt' 'read=scr\vers_H01.txt' 'read=scr\qwib_H09c.txt' >/dev/null
input="$input;key@185:Escape;button@230:PLAY_VIEW;wait@600:CSceneFactory::Create() scene 11"
shot replay-gallery 60
input="$input;button@70:PLAY_CATEGORY3"
shot replay-gallery-slide 100
shot replay-gallery-unlocked 190

# Runs the game once with the arguments and the input $input, turning each point of $points into a PNG; then
# the next run starts with no points and no input.
run_points() {
  (cd "$build/game" && env -u SDL_VIDEODRIVER DISPLAY="$display" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" ORVANE_FIXED_CLOCK=1 \
    ORVANE_INPUT="${input#;}" ./orvane "$@") &
  game=$!
  # Each point: once the game has written its frame, the frame becomes a PNG.
  for name in $points; do
    for _ in $(seq 1200); do
      [ -s "$work/$name.bmp" ] && break
      kill -0 "$game" 2>/dev/null || { wait "$game" || true; echo "the game ended before $name" >&2; exit 1; }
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
  points=""
  input=""
}
run_points

# --- The save screen from day 1 (a second start; "--scene 16" opens the story at once): the cancel key calls it
# (settings 8 = 3), no questions (11 = 0); slot 2 saved, its comment typed through the input method and stored by a
# second click on the comment button.
"$build/tools/orvane-settings" 8=3 11=0 >/dev/null
input="$input;wait@3000:CSceneFactory::Create() scene 16;key@500:Escape;click@590:586,207;click@610:724,239"
input="$input;text@620:セーブのテスト"
shot save-comment-typing 640
input="$input;click@660:724,239"
shot save-screen 700
run_points --scene 16
"$build/tools/orvane-settings" 8=0 11=1 >/dev/null

# --- The load screen from the title (a third start), with slot 2 filled.
for f in 30 35 40 80 85; do input="$input;click@$f:20,20"; done
input="$input;wait@3000:CSceneFactory::Create() scene 6;$menu_shown;button@10:LOAD;wait@600:CSceneFactory::Create() scene 7"
shot load-screen 60
run_points

# --- The music room from the title (a fourth start) with three of the sample's five tracks heard: the second
# listed one playing, its title scrolling through its window and the rings turning behind the controls.
(cd "$build/game" && "../tools/orvane-settings" 'heard=bgm\music01.ogg' 'heard=bgm\music02.ogg' 'heard=bgm\music04.ogg' >/dev/null)
for f in 30 35 40 80 85; do input="$input;click@$f:20,20"; done
input="$input;wait@3000:CSceneFactory::Create() scene 6;$menu_shown;button@10:EXTRA;button@30:SOUND_VIEW"
input="$input;wait@600:CSceneFactory::Create() scene 12;button@40:TRACK02;button@10:PLAY"
shot music-room 100
run_points
# --- The trial selection (a fourth start; "--scene 14" opens it at once): the pointer pressed below the items and
# dragged onto item 3 (entered, then hovered: its panel slides in over 15 frames), caught with the panel in place.
input="$input;wait@300:CSceneFactory::Create() scene 14;drag@10:170,600,170,412"
shot trial-selection 70
run_points --scene 14

# --- The route guide (a sixth start) on a game cleared once: the title's bonus message comes first (once), then
# NEW and its first item open the guide through its jump scene; the pointer pressed below the buttons and dragged
# onto target 2 (entered, then hovered: target 0's panel slides out and target 2's in, 15 frames each).
"$build/tools/orvane-settings" global50=1 global51=0 >/dev/null
# The content pack sys_3 is a folder beside the game; the tour lays an empty one for its run.
made_sys3=0
[ -d "$build/game/sys_3" ] || { mkdir "$build/game/sys_3"; made_sys3=1; }
for f in 30 35 40 80 85; do input="$input;click@$f:20,20"; done
input="$input;wait@3000:CSceneFactory::Create() scene 6"
shot title-bonus 150
# The bonus goes on at the decide key (a click): its second picture, its third, then it fades out.
for f in 160 260 360; do input="$input;click@$f:20,20"; done
input="$input;$menu_shown;button@10:NEW;button@30:NEW_FROM_START;wait@600:CSceneFactory::Create() scene 15"
input="$input;drag@70:202,600,202,283"
shot route-guide-slide 100
shot route-guide 130
run_points
[ "$made_sys3" = 1 ] && rmdir "$build/game/sys_3"
"$build/tools/orvane-settings" global50=0 >/dev/null
