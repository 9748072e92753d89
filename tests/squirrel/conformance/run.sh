#!/bin/sh
# Runs every conformance program (tests/squirrel/conformance/*/NAME.nut) with the scene-script tool and compares
# what it writes (stdout and stderr together, then "exit status N" when the tool did not exit 0) with NAME.out
# beside it. Each program runs in its own folder under its bare file name, so the file names in error reports
# are stable. Prints a unified diff for every mismatch; exits 1 when any program differs.
#   run.sh TOOL [FOLDER]
set -u
tool=$1
here=${2:-$(dirname "$0")}
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failed=0
count=0
for program in "$here"/*/*.nut; do
  dir=$(dirname "$program")
  name=$(basename "$program" .nut)
  group=$(basename "$dir")
  actual="$work/$group-$name.txt"
  (cd "$dir" && "$tool" "$name.nut") >"$actual" 2>&1
  status=$?
  [ "$status" -ne 0 ] && echo "exit status $status" >>"$actual"
  count=$((count + 1))
  if ! diff -u --label "$group/$name.out (expected)" --label "$group/$name (actual)" "$dir/$name.out" "$actual"; then
    failed=$((failed + 1))
  fi
done
echo "$count programs, $failed differ"
[ "$count" -gt 0 ] && [ "$failed" -eq 0 ]
