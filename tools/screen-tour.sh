#!/usr/bin/env bash
# A tour of the game's screens: the real game in an X11 window on a virtual screen (Xvfb, as
# tools/window-check.sh runs it), driven by scripted input (ORVANE_INPUT: clicks on the named buttons at their
# layout places and keys, waiting for the game's log lines, on the fixed clock so that every run meets the same
# frames), saving a PNG of the frame the window presented at each named point (the device's snapshot of that
# frame, the input's "shot@" items, so that a point is caught exactly however fast the game runs). The tour is
# made once for each window size, 1280 x 720, 1024 x 768 and 800 x 600 (the window type the start-up chooser
# picks), each in a user data folder of its own: the points go to <folder>/<size>/<point>.png and all of them,
# halved, to one contact sheet <folder>/contact-<size>.png. A wait or a button that does not come ends the game
# with its reason on stderr and the tour with an error; so does a line of the game's log about a file it could
# not find (a picture, a sound, a scenario, a table). Sound goes to SDL's dummy driver unless SDL_AUDIODRIVER
# names another. Needs xvfb and python3.
#   tools/screen-tour.sh [folder]   (default: screen-tour in the current folder)
# ORVANE_BUILD names the build folder (default build); ORVANE_NO_BUILD=1 uses it as it is, without building;
# ORVANE_TOUR_SIZES picks sizes ("1280x720 1024x768 800x600" by default).
#
# The points of a size, in order: the start-up chooser of a first start with the preview of the size, the
# keep-size question in the new window, the logo during its second break-up, the title's intro with the logo
# rising, the intro's white flash, the title menu, the new-game submenu, the extra submenu and the exit question.
# The settings screen: its display page with the preview of 800 x 600 (the pointer left over that button by a
# drag from the panel), its message page, its control page and its sound page with the effect preview on.
# The picture gallery with locked and unlocked entries, its viewer with the bar, and a sub-page slide.
# The replay gallery on a category of locked entries, during a category slide, and on a category with unlocked
# entries (day 1's and a replay twin's) beside a locked one.
# The save and load screens: a second run (the story; the cancel key calls the save screen) shows day 1's talk,
# saves into slot 2 and types a comment (save-comment-typing, then save-screen); a third ends on the title's load
# screen with that slot filled (load-screen).
# The music room: a fourth start with three tracks heard, the second one playing.
# The trial selection: a fifth start opens it at once ("--scene 14"); the pointer dragged onto item 3, whose panel
# then stands in place (trial-selection).
# A whole play: a sixth start plays a new game from the title to an ending, skipping its text (Ctrl held) and
# answering with the kept answers of the ending the story reaches with the fewest decisions
# (game/story/endings.txt): the first choice waiting with its labels still and while they run (choice,
# choice-sweep), the second choice (choice-2) and the action map with a place under the pointer (action-map).
# The cleared game's title then shows its bonus message (title-bonus, bonus-guide, bonus-extra; the content pack
# sys_3 is the empty folder the build lays beside the game, or one the tour lays for the run), and its new game
# opens the route guide, whose figures count what
# the play saw and read: the pointer dragged onto target 2 catches its panel sliding in (route-guide-slide) and
# standing in place (route-guide).
set -euo pipefail
out=$(realpath -m "${1:-screen-tour}")
cd "$(dirname "$0")/.."
build=${ORVANE_BUILD:-build}
sizes=${ORVANE_TOUR_SIZES:-1280x720 1024x768 800x600}
for tool in Xvfb python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install xvfb python3)" >&2; exit 1; }
done
if [ "${ORVANE_NO_BUILD:-0}" != 1 ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target orvane orvane-settings orvane-story-walk orvane-scenario-sheet sample-pictures \
    sample-scenarios sample-scenario-stubs sample-sounds sample-texts sample-scene-scripts sample-movies >/dev/null
fi
. tools/xvfb-lib.sh
work=$(mktemp -d)
xvfb=""
game=""
made_sys3=0
trap '[ -n "$game" ] && kill -TERM "$game" 2>/dev/null; [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null;
      [ "$made_sys3" = 1 ] && rmdir "$build/game/sys_3" 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb 1600x1000x24 "$work"
mkdir -p "$out"

# The whole play's answers: the kept list with the fewest answers, and the kind of each decision it meets (a
# choice or the action map) from the story walker.
read -r ending answers < <(awk '$2 ~ /^list:/ { list = substr($2, 6); n = split(list, a, ",");
  if (best == "" || n < count) { best = $1; kept = list; count = n } } END { print best, kept }' game/story/endings.txt)
decisions=$("$build/tools/orvane-story-walk" --walk "list:$answers" --until 33000 |
  awk '$2 == "choice" || $2 == "selection" { print $2 }')
[ -n "$decisions" ] || { echo "the story walker found no decisions for the $ending list" >&2; exit 1; }

points=""
input=""
# shot <point> <frame>: catch the point at the frame (counted from the last wait's line).
shot() {
  points="$points $1"
  input="$input;shot@$2:$work/$1.bmp"
}
# at <x> <y>: a point of the 1280-wide layout in the window's pixels (the layout is scaled by width / 1280).
at() {
  echo "$(($1 * width / 1280)),$(($2 * width / 1280))"
}
menu_shown="wait@1200:CTitleScene: the menu is shown"

# The lines of the game's log that name a file it could not find or read, since the log was last looked at.
log_seen=0
missing_files() {
  local log
  log=$(ls "$XDG_DATA_HOME"/*/log.txt 2>/dev/null | head -n 1)
  [ -n "$log" ] || return 0
  python3 - "$log" "$log_seen" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()[int(sys.argv[2]):]
text = data.decode("cp932", "replace")
needles = ("ロード失敗", "読み込めません", "読めません", "開けません", "見つかりません", "がありません", "再生失敗",
           "よみこみ失敗", "could not be loaded", "could not be played", "cannot be read", "could not open")
for line in text.splitlines():
    if any(n in line for n in needles):
        print(line)
PY
  log_seen=$(stat -c %s "$log")
}

# Runs the game once with the arguments and the input $input, turning each point of $points into a PNG of the
# size's folder; then the next run starts with no points and no input. A line about a missing file in the run's
# part of the log ends the tour.
# A heavily loaded machine has been seen to refuse the game's first connection to the virtual screen that other
# clients reach (the game then ends saying "no game window: SDL video" before its first point): such a run is
# started again, twice at most.
run_points() {
  local starts=1 first=1
  start_run() {
    : > "$work/game-errors"
    (cd "$build/game" && exec env -u SDL_VIDEODRIVER DISPLAY="$display" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" \
      ORVANE_FIXED_CLOCK=1 ORVANE_INPUT="${input#;}" ./orvane "$@" 2> >(tee -a "$work/game-errors" >&2)) &
    game=$!
  }
  start_run "$@"
  # Each point: once the game has written its frame, the frame becomes a PNG.
  for name in $points; do
    for _ in $(seq "${wait_steps:-1200}"); do
      [ -s "$work/$name.bmp" ] && break
      if ! kill -0 "$game" 2>/dev/null; then
        wait "$game" || true
        if [ "$first" = 1 ] && [ "$starts" -lt 3 ] && grep -q 'no game window: SDL video' "$work/game-errors"; then
          echo "$size: the game could not open $display; started again" >&2
          starts=$((starts + 1))
          sleep 1
          start_run "$@"
          continue
        fi
        echo "$size: the game ended before $name" >&2
        exit 1
      fi
      sleep 0.05
    done
    first=0
    [ -s "$work/$name.bmp" ] || { echo "$size: the game did not reach $name" >&2; exit 1; }
    sleep 0.2
    mv "$work/$name.bmp" "$work/$size/$name.bmp"
    python3 - "$work/$size/$name.bmp" "$out/$size/$name.png" <<'PY'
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
    echo "$out/$size/$name.png"
    shots="$shots $work/$size/$name.bmp"
  done
  kill -TERM "$game"   # SIGTERM ends the game without asking
  wait "$game" || true
  game=""
  points=""
  input=""
  local missing
  missing=$(missing_files)
  if [ -n "$missing" ]; then
    echo "$size: the game's log names files it could not find:" >&2
    echo "$missing" >&2
    exit 1
  fi
}

for size in $sizes; do
  width=${size%x*}
  # The window type and the start-up chooser's button of the size (800 x 600 pixels, the chooser's own).
  case "$size" in
    1280x720) chooser=328,381 ;;
    1024x768) chooser=435,429 ;;
    800x600) chooser=542,429 ;;
    *) echo "no window type is $size (1280x720, 1024x768 or 800x600)" >&2; exit 2 ;;
  esac
  mkdir -p "$out/$size" "$work/$size"
  private_user_data "$work/$size"
  log_seen=0
  shots=""
  # A first start (the chooser comes), in a window, with the second day reached (the new-game submenu opens).
  "$build/tools/orvane-settings" screen-mode=0 global2=1 >/dev/null

  # --- A first start: the start-up chooser (800 x 600, unscaled) with the size clicked (the preview follows the
  # pointer), OK, the question in the new window and yes; clicks beside everything shorten the logo's fades,
  # holds and first break-up (its last 60 frames stay), caught in its second break-up.
  input="$input;click@10:$chooser"
  shot start-up-chooser 40
  input="$input;click@45:419,481"
  shot keep-size-question 66
  input="$input;click@70:$(at 444 296)"
  for f in 150 155 160 200; do input="$input;click@$f:20,20"; done
  input="$input;click@205:20,20"
  shot logo-break-up 215

  # --- The title (made when the logo's 30-frame fade ends): the intro with the logo rising and its white flash
  # (the sample's cfg/init.ini timings), the menu once it is shown, the new-game submenu, the extra submenu and
  # the exit question.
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
  # left over that size button by a drag from the panel; the preview fades in over 26 frames), then its message
  # page (the page cross-fade takes 21 frames).
  input="$input;key@51:Escape;button@60:CONFIG;wait@600:CSceneFactory::Create() scene 13"
  # The screen comes in with a 30-frame transition.
  input="$input;drag@40:$(at 900 420),$(at 771 289)"
  shot config-display 85
  input="$input;click@86:$(at 450 44)"
  shot config-message 115
  # Its control page (the tabs cross-fade over 21 frames), then its sound page with the effect preview on (the
  # toggle down, the preview looping) and the pointer left over the toggle.
  input="$input;click@116:$(at 554 44)"
  shot config-control 145
  input="$input;click@146:$(at 658 44);click@175:$(at 987 302)"
  shot config-sound 185

  # --- The picture gallery from the extra submenu, with two of the sample's entries unlocked (the first and page
  # 0's tenth; the others locked), the viewer of the first entry with its bar, back, and a slide to sub-page 2.
  (cd "$build/game" && "../tools/orvane-settings" 'seen=ev\ev_kaede01.bmp' 'seen=cg\ev_001_002_000_000_0.bmp' >/dev/null)
  input="$input;key@186:Escape;button@220:EXTRA;button@190:CG_VIEW;wait@600:CSceneFactory::Create() scene 9"
  shot gallery 60
  input="$input;click@70:$(at 326 257);wait@600:CSceneFactory::Create() scene 10"
  shot viewer 50
  input="$input;key@70:Escape;click@110:$(at 360 52)"
  shot gallery-slide 120

  # --- The replay gallery from the extra submenu (still open after the picture gallery): its first category
  # (every entry locked), a slide to its fourth (84 frames), which shows day 1's entry and a replay twin unlocked
  # beside a locked entry.
  "$build/tools/orvane-settings" 'read=scr\qwib_H01.txt' 'read=scr\vers_H01.txt' 'read=scr\qwib_H09c.txt' >/dev/null
  input="$input;key@185:Escape;button@230:PLAY_VIEW;wait@600:CSceneFactory::Create() scene 11"
  shot replay-gallery 60
  input="$input;button@70:PLAY_CATEGORY3"
  shot replay-gallery-slide 100
  shot replay-gallery-unlocked 190
  run_points

  # --- The save screen from day 1 (a second start; "--scene 16" opens the story at once) after a look at its
  # first talk: the cancel key calls it (settings 8 = 3), no questions (11 = 0); slot 2 saved, its comment typed
  # through the input method and stored by a second click on the comment button.
  "$build/tools/orvane-settings" 8=3 11=0 >/dev/null
  input="$input;wait@3000:CSceneFactory::Create() scene 16"
  shot story-day-1 450
  input="$input;key@500:Escape;click@590:$(at 586 207);click@610:$(at 724 239)"
  input="$input;text@620:セーブのテスト"
  shot save-comment-typing 640
  input="$input;click@660:$(at 724 239)"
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

  # --- The trial selection (a fifth start; "--scene 14" opens it at once): the pointer pressed below the items
  # and dragged onto item 3 (entered, then hovered: its panel slides in over 15 frames), caught with the panel in
  # place.
  input="$input;wait@300:CSceneFactory::Create() scene 14;drag@10:$(at 170 600),$(at 170 412)"
  shot trial-selection 70
  run_points --scene 14

  # --- A whole play (a sixth start): the title's new game from the start, Ctrl held so that the text skips, no
  # questions; at each decision (its log line) the kept answer: an option of a choice at its place
  # (374, 276 + 53 i), a place of the action map at the middle of its button, the pointer first dragged onto it
  # from the empty band below the map so that its preview shows.
  "$build/tools/orvane-settings" 11=0 >/dev/null
  [ -d "$build/game/sys_3" ] || { mkdir "$build/game/sys_3"; made_sys3=1; }
  map_x=(497 420 346 276 211 151 96 47 12)
  map_y=(11 46 88 136 190 249 314 383 464)
  IFS=, read -r -a answer_list <<< "$answers"
  input="$input;ctrl@1"
  for f in 30 35 40 80 85; do input="$input;click@$f:20,20"; done
  input="$input;wait@3000:CSceneFactory::Create() scene 6;$menu_shown;button@10:NEW;button@30:NEW_FROM_START"
  k=0
  mapped=0
  for kind in $decisions; do
    answer=${answer_list[$k]:-0}
    if [ "$kind" = choice ]; then
      input="$input;wait@60000:○選択肢＿"
      # The first choice with its labels still (their first sweep waits 60 frames) and running; the second.
      pick=60
      if [ "$k" = 0 ]; then
        shot choice 40
        shot choice-sweep 130
        pick=140
      fi
      [ "$k" = 1 ] && shot choice-2 40
      input="$input;click@$pick:$(at 400 $((296 + 53 * answer)))"
    else
      input="$input;wait@60000:○行動選択＿"
      x=$((map_x[answer] + 60))
      y=$((map_y[answer] + 28))
      input="$input;drag@40:$(at 640 600),$(at "$x" "$y")"
      if [ "$mapped" = 0 ]; then
        shot action-map 90
        mapped=1
      fi
      input="$input;click@100:$(at "$x" "$y")"
    fi
    k=$((k + 1))
  done
  # The ending has played: the cleared game's title with its bonus message, which goes on at the decide key (a
  # click) to its second and third pictures and fades out; then NEW opens the route guide.
  input="$input;wait@60000:CSceneFactory::Create() scene 6"
  shot title-bonus 150
  input="$input;click@160:20,20"
  shot bonus-guide 240
  input="$input;click@260:20,20"
  shot bonus-extra 340
  input="$input;click@360:20,20;$menu_shown;button@10:NEW;button@30:NEW_FROM_START;wait@600:CSceneFactory::Create() scene 15"
  input="$input;drag@70:$(at 202 600),$(at 202 283)"
  shot route-guide-slide 100
  shot route-guide 130
  wait_steps=72000 run_points
  if [ "$made_sys3" = 1 ]; then
    rmdir "$build/game/sys_3"
    made_sys3=0
  fi

  # shellcheck disable=SC2086
  "$build/tools/orvane-scenario-sheet" -o "$out/contact-$size.png" --scale 2 --columns 5 $shots
  echo "$out/contact-$size.png"
done
