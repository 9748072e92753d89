#!/usr/bin/env bash
# The check scripts on a machine where other checks run at once: each Xvfb takes a display number the server
# picks itself; the window check plays the game in a user data folder of its own, never the user's; the setup
# dialog check fails when a window does not appear.
#   check_scripts_test.sh SOURCE_DIR BUILD_DIR      (exit 77: skipped, for want of Xvfb)
set -u
src=$1
build=$2
command -v Xvfb >/dev/null && command -v xwd >/dev/null && command -v xwininfo >/dev/null || exit 77
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }
cd "$src" || exit 1

# Two servers at once get two displays, each taking clients.
. tools/xvfb-lib.sh
mkdir -p "$work/a" "$work/b"
start_xvfb 320x240x24 "$work/a" || fail "the first Xvfb did not start"
first=$display
pids+=("$xvfb")
start_xvfb 320x240x24 "$work/b" || fail "the second Xvfb did not start"
pids+=("$xvfb")
[ "$first" != "$display" ] || fail "both servers on $display"
xwininfo -root -display "$first" >/dev/null 2>&1 || fail "$first takes no client"
xwininfo -root -display "$display" >/dev/null 2>&1 || fail "$display takes no client"

# The window check leaves the user's data folder untouched.
user="$work/user"
mkdir -p "$user"
HOME="$user" XDG_DATA_HOME="$user/.local/share" XDG_RUNTIME_DIR="$user/run" ORVANE_BUILD="$build" ORVANE_NO_BUILD=1 \
  tools/window-check.sh "$work/window.png" >"$work/window.log" 2>&1 || fail "window-check.sh: $(cat "$work/window.log")"
[ -s "$work/window.png" ] || fail "window-check.sh saved no screenshot"
[ ! -e "$user/.local/share/Dunmel" ] || fail "window-check.sh wrote the user's data folder: $(find "$user" -type f)"

# A dialog viewer that never shows a window fails the setup dialog check.
if command -v xdotool >/dev/null; then
  mkdir -p "$work/build/setup"
  printf '#!/bin/sh\nexit 0\n' > "$work/build/setup/setup-dialog-view"
  chmod +x "$work/build/setup/setup-dialog-view"
  if ORVANE_BUILD="$work/build" ORVANE_NO_BUILD=1 tools/setup-dialog-check.sh "$work/dialogs" >"$work/dialogs.log" 2>&1; then
    fail "setup-dialog-check.sh succeeded without a window"
  fi
fi
# A relative screenshot path names a file in the folder the check was started in, not in the source tree.
mkdir -p "$work/here"
if (cd "$work/here" && ORVANE_BUILD="$build" ORVANE_NO_BUILD=1 "$src/tools/fullscreen-check.sh" 320 240 rel.png) \
     >"$work/fullscreen.log" 2>&1; then
  [ -s "$work/here/rel.png" ] || fail "fullscreen-check.sh did not save rel.png in the folder it was started in"
else
  fail "fullscreen-check.sh: $(cat "$work/fullscreen.log")"
fi
rm -f "$src/rel.png"
exit "$failed"
