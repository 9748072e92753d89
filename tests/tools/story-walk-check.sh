#!/bin/sh
# Runs the story walker over the story's step table and compares its report with the expected one beside this
# script (counts and the known findings): a new finding, or a count that changes, fails. The file list must
# hold the first step's file and the files the sub-machines and the whole-day machines play, also those of the
# days past the exploration. Each kept answer list of tools/storywalk/endings.txt must reach its ending (its
# line and the game end) from a new game, playing only listed files.
walker=$1
expected=$(dirname "$0")/story_walk_expected.txt
report=$("$walker")
if [ "$report" != "$(cat "$expected")" ]; then
  echo "the story walker's report differs from $expected:"
  printf '%s\n' "$report" | diff "$expected" - 
  exit 1
fi
files=$("$walker" --list-files) || exit 1
for f in 'scr\SCENE01_00.txt' 'scr\ex_sp01_02_01.txt' 'scr\luvo_H06c.txt' 'scr\asa_sub10.txt' 'scr\ex_ev06_01_12.txt' 'scr\sen_gafx_13.txt' 'scr\SCENE19_05.txt' 'sys_4\scr\firq_H04.txt' 'scr\sen_000.txt' 'scr\sen_033.txt'; do
  printf '%s\n' "$files" | grep -qxF "$f" || { echo "--list-files does not name $f"; exit 1; }
done
"$walker" --walk list:2,1,5 --until 4000 | tail -1 | grep -qx "stopped at 4000" || { echo "the listed walk does not reach 4000"; exit 1; }
endings=$(dirname "$0")/../../tools/storywalk/endings.txt
"$walker" --check-endings "$endings" || { echo "a kept answer list no longer reaches its ending"; exit 1; }
for f in 'scr\SCENE26_05_01.txt' 'scr\drex_H16.txt' 'scr\wanex_end.txt' 'scr\SCENE25_04_33.txt'; do
  printf '%s\n' "$files" | grep -qxF "$f" || { echo "--list-files does not name $f"; exit 1; }
done
echo "story walker report as expected"
