#!/bin/sh
# tools/scenario-sheet.sh <scenario> <frame>... : plays a compiled scenario headless on the fixed clock
# (ORVANE_FIXED_CLOCK=1, so the frames repeat exactly), snapshots the presented frames given and lays them,
# halved and labelled, into one PNG (scenario-sheet.png, or the file named by ORVANE_SHEET). The scenario is a
# path relative to the program folder ("scr/layers.txt") or an absolute one. ORVANE_BUILD picks the build
# folder (build-rel by default; it must hold the game and orvane-scenario-sheet).
set -eu
[ $# -ge 2 ] || { echo "usage: $0 <scenario> <frame>..." >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVANE_BUILD:-build-rel}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
game="$build/game/orvane"
sheet="$build/tools/orvane-scenario-sheet"
[ -x "$game" ] && [ -x "$sheet" ] || { echo "$0: build $build first (orvane, orvane-scenario-sheet)" >&2; exit 1; }
scenario=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data" "$work/run" "$work/shots"
shots=""
files=""
for frame in "$@"; do
  shots="$shots$frame:$work/shots/$frame.bmp;"
  files="$files $work/shots/$frame.bmp"
done
(cd "$build/game" && ORVANE_FIXED_CLOCK=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$work/data" \
  XDG_RUNTIME_DIR="$work/run" ORVANE_SNAPSHOT="$shots" ./orvane --scenario "$scenario" >/dev/null 2>&1) || true
out=${ORVANE_SHEET:-scenario-sheet.png}
# shellcheck disable=SC2086
"$sheet" -o "$out" $files
echo "sheet: $out"
