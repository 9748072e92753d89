# Shared by the check scripts (sourced, not run): a private virtual X screen on a display number the X server
# picks itself (-displayfd), so that checks running at once never meet, and a user data folder of the check's
# own, so that a check never writes the user's settings or marks their text read.

# start_xvfb GEOMETRY WORKDIR: starts Xvfb with one screen of GEOMETRY ("WIDTHxHEIGHTxDEPTH") and sets
# `display` (":N") and `xvfb` (its process id). Fails when the server names no display within ten seconds.
# -noreset: an X server resets itself each time its last client leaves, and a connection made while it resets is
# dropped. The game opens and closes a connection for its desktop query before it opens its window, so on a
# screen with no other client (a desktop always has some) its second connection met the reset and failed ("no
# game window: SDL video: no display"), often on a loaded machine, where the reset takes long.
start_xvfb() {
  local file="$2/xvfb-display"
  : > "$file"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset -wr 3>"$file" >/dev/null 2>&1 &
  xvfb=$!
  local n
  for n in $(seq 100); do
    if grep -q '^[0-9][0-9]*$' "$file" 2>/dev/null; then
      display=":$(head -n 1 "$file")"
      return 0
    fi
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  echo "Xvfb did not start" >&2
  return 1
}

# private_user_data WORKDIR: points the per-user data folder and the runtime folder (locks) into WORKDIR.
private_user_data() {
  export XDG_DATA_HOME="$1/data" XDG_RUNTIME_DIR="$1/run"
  mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

# start_wm WORKDIR: starts a window manager (openbox, from tools/install-deps.sh) on `display` and sets `wm` (its
# process id) once it has taken the screen (its _NET_SUPPORTING_WM_CHECK window is on the root), so that windows
# get frames and the desktop's states (full screen, minimised) as on a desktop. Fails when it does not within
# ten seconds.
start_wm() {
  command -v openbox >/dev/null || { echo "missing openbox (tools/install-deps.sh installs it)" >&2; return 1; }
  DISPLAY="$display" openbox --sm-disable >"$1/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 100); do
    DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  echo "the window manager did not start" >&2
  return 1
}
