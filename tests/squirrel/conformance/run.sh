#!/bin/sh
# Runs every conformance program (tests/squirrel/conformance/*/NAME.nut) with the scene-script tool and compares
# what it writes (stdout and stderr together, then "exit status N" when the tool did not exit 0) with NAME.out
# beside it. Each program runs in its own folder under its bare file name, so the file names in error reports
# are stable. Prints a unified diff for every mismatch; exits 1 when any program differs.
#   run.sh TOOL [FOLDER]
set -u
# Leaks are looked for where the same programs run inside test_squirrel (ScriptFuzz); a leak check at the exit of
# each of these short runs would triple their time.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export ASAN_OPTIONS

# One program (run.sh --one TOOL WORK PROGRAM): its output in WORK/GROUP-NAME.txt.
if [ "${1:-}" = "--one" ]; then
  dir=$(dirname "$4")
  name=$(basename "$4" .nut)
  actual="$3/$(basename "$dir")-$name.txt"
  (cd "$dir" && "$2" "$name.nut") >"$actual" 2>&1
  status=$?
  [ "$status" -ne 0 ] && echo "exit status $status" >>"$actual"
  exit 0
fi

tool=$1
here=${2:-$(dirname "$0")}
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# The programs run two at a time; their outputs are compared in order afterwards.
ls "$here"/*/*.nut | xargs -P 2 -I{} sh "$0" --one "$tool" "$work" {}
failed=0
count=0
for program in "$here"/*/*.nut; do
  dir=$(dirname "$program")
  name=$(basename "$program" .nut)
  group=$(basename "$dir")
  count=$((count + 1))
  if ! diff -u --label "$group/$name.out (expected)" --label "$group/$name (actual)" "$dir/$name.out" \
       "$work/$group-$name.txt"; then
    failed=$((failed + 1))
  fi
done
echo "$count programs, $failed differ"
[ "$count" -gt 0 ] && [ "$failed" -eq 0 ]
