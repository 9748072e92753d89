#!/bin/sh
# Every example of a format a game maker writes, as the guides give it, goes through the tool that reads it: a
# fenced block whose language is steps (the step table), placeholder (a placeholder list), sound or movie (a
# description), or scenario (a scenario source). A block the tool refuses, or a scenario that compiles only with
# warnings, fails the test with the guide's file and the block's first line.
#   guide-examples.sh TOOLS_DIR GUIDE.md...
tools=$1
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
blocks=0
mkdir "$tmp/blocks"
for guide in "$@"; do
  # Each block goes to its own file, named by its kind and the line of its opening fence.
  awk -v dir="$tmp/blocks" '
    /^```(steps|placeholder|sound|movie|scenario)[ \t]*$/ && !inside { inside = 1; kind = substr($0, 4); sub(/[ \t]+$/, "", kind); file = dir "/" NR "." kind; printf "" > file; next }
    /^```/ && inside { inside = 0; close(file); next }
    inside { print > file }
  ' "$guide"
  for block in $(ls "$tmp/blocks" | sort -n); do
    line=${block%%.*}
    kind=${block#*.}
    source=$tmp/blocks/$block
    case $kind in
      steps) "$tools/orvane-steptable" "$source" "$tmp/out.cpp" > "$tmp/err" 2>&1 ;;
      placeholder) mkdir -p "$tmp/pictures" && "$tools/orvane-placeholder" "$source" "$tmp/pictures" > "$tmp/err" 2>&1 ;;
      sound) "$tools/orvane-soundgen" "$tmp/out.ogg" -f "$source" > "$tmp/err" 2>&1 ;;
      movie) "$tools/orvane-moviegen" "$tmp/out.wmv" -f "$source" > "$tmp/err" 2>&1 ;;
      scenario) "$tools/orvane-scenario" compile "$source" "$tmp/out.txt" > "$tmp/err" 2>&1 && ! grep -q warning "$tmp/err" ;;
    esac
    if [ $? -ne 0 ]; then
      echo "$guide:$line: the $kind example is refused:"
      sed 's/^/  /' "$tmp/err"
      failed=$((failed + 1))
    fi
    blocks=$((blocks + 1))
    rm -rf "$source" "$tmp/pictures" "$tmp/out.cpp" "$tmp/out.ogg" "$tmp/out.wmv" "$tmp/out.txt"
  done
done
[ "$blocks" -gt 0 ] || { echo "no examples found"; exit 1; }
echo "$blocks examples, $failed refused"
[ "$failed" -eq 0 ]
