#!/bin/sh
# Runs the story walker over the story's step table: the sample passes its own check (exit code 0: every finding
# is one game/story/known_findings.txt keeps, and each kept answer list of game/story/endings.txt reaches its
# ending from a new game, playing only listed files), and its report is the expected one beside this script
# (counts and the known findings): a new finding, or a count that changes, fails. A finding the known ones do not
# keep fails the walker, and so does a known one it no longer finds; a known findings file it cannot read stops
# it with the file and line. The file list must hold the first step's file and the files the sub-machines and the
# whole-day machines play, also those of the days past the exploration.
walker=$1
here=$(dirname "$0")
expected=$here/story_walk_expected.txt
known=$here/../../game/story/known_findings.txt
report=$("$walker")
status=$?
if [ "$report" != "$(cat "$expected")" ]; then
  echo "the story walker's report differs from $expected:"
  printf '%s\n' "$report" | diff "$expected" -
  exit 1
fi
[ "$status" = 0 ] || { echo "the story walker fails on the sample (exit code $status)"; exit 1; }
files=$("$walker" --list-files) || exit 1
for f in 'scr\SCENE01_00.txt' 'scr\ex_sp01_02_01.txt' 'scr\luvo_H06c.txt' 'scr\asa_sub10.txt' 'scr\ex_ev06_01_12.txt' 'scr\sen_gafx_13.txt' 'scr\SCENE19_05.txt' 'sys_4\scr\firq_H04.txt' 'scr\sen_000.txt' 'scr\sen_033.txt' 'scr\SCENE26_05_01.txt' 'scr\drex_H16.txt' 'scr\wanex_end.txt' 'scr\SCENE25_04_33.txt'; do
  printf '%s\n' "$files" | grep -qxF "$f" || { echo "--list-files does not name $f"; exit 1; }
done
"$walker" --walk list:2,1,5 --until 4000 | tail -1 | grep -qx "stopped at 4000" || { echo "the listed walk does not reach 4000"; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# One known finding left out (so it is new) and one added that the story does not make (so it is gone).
grep -vxF 'row 8040: unreachable from the entry steps -- the branch at 8024 goes on to 8041 in its else arm, past 8040'"'"'s scene' "$known" > "$tmp/known.txt"
[ "$(wc -l < "$tmp/known.txt")" -lt "$(wc -l < "$known")" ] || { echo "the known findings no longer hold row 8040"; exit 1; }
echo 'row 99999: unreachable from the entry steps -- mended long ago' >> "$tmp/known.txt"
lines=$(wc -l < "$tmp/known.txt")
report=$("$walker" --known "$tmp/known.txt")
status=$?
[ "$status" = 1 ] || { echo "a new finding and a gone one give exit code $status, not 1"; exit 1; }
printf '%s\n' "$report" | grep -qxF 'finding: row 8040: unreachable from the entry steps' || { echo "the new finding is not reported"; exit 1; }
printf '%s\n' "$report" | grep -qxF "known finding no longer found: row 99999: unreachable from the entry steps ($tmp/known.txt:$lines)" ||
  { echo "the known finding no longer found is not reported"; exit 1; }
printf '%s\n' "$report" | grep -qxF 'findings: 1 new, 27 known, 1 known but no longer found' || { echo "the summary is wrong"; exit 1; }
# A line without its reason stops the walker with the file and line.
printf '# kept\nrow 8040: unreachable from the entry steps\n' > "$tmp/bad.txt"
"$walker" --known "$tmp/bad.txt" > /dev/null 2> "$tmp/err.txt"
status=$?
[ "$status" = 2 ] || { echo "a malformed known findings file gives exit code $status, not 2"; exit 1; }
grep -qF "$tmp/bad.txt:2: a known finding reads" "$tmp/err.txt" || { echo "the malformed line is not named:"; cat "$tmp/err.txt"; exit 1; }
echo "story walker report as expected"
