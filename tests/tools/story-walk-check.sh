#!/bin/sh
# Runs the story walker over the story's step table and compares its report with the expected one beside this
# script (counts and the known findings): a new finding, or a count that changes, fails. The file list must
# hold the first step's file and the files the sub-machines and the whole-day machines play, also those of the
# days past the exploration.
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
echo "story walker report as expected"
