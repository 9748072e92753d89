#!/usr/bin/env bash
# The thread checks (not part of CI's run: a ThreadSanitizer build and run take long): builds with
# -DORVANE_TSAN=ON in build-tsan (ORVANE_BUILD names another folder) and runs, each of which must end without a
# report: test_gamebase, test_talk and test_scriptframe whole, then the game headless playing the sample movie
# (--movie movie/sample.wmv) to its end, with a change of window type on the way (the window's device is made
# again while the movie's graph draws), and the sample music (--sound bgm/loop01.ogg) to the end of its fade-in,
# each closed by SIGTERM once its log says so (waiting at most ORVANE_TSAN_SECONDS seconds, default 300) and
# required to exit with 0.
#   tools/tsan.sh [-j JOBS]      (JOBS for the build, default 3)
# Set ORVANE_NO_BUILD=1 to run what build-tsan holds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=3
if [ "${1:-}" = "-j" ] && [ -n "${2:-}" ]; then jobs=$2; fi
build=${ORVANE_BUILD:-build-tsan}
seconds=${ORVANE_TSAN_SECONDS:-300}
if [ "${ORVANE_NO_BUILD:-0}" != 1 ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TSAN=ON -DORVANE_SANITIZE=OFF \
    -DORVANE_BENCH=OFF >/dev/null
  CCACHE_BASEDIR=$root cmake --build "$build" -j "$jobs" -t test_gamebase test_talk test_scriptframe orvane \
    orvane-sample-data sample-movies sample-sounds
fi
# Every report fails the run (exit code 66), and a lock-order report shows both stacks.
export TSAN_OPTIONS="allocator_may_return_null=1:second_deadlock_stack=1:exitcode=66${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
failed=()
for program in gamebase talk scriptframe; do
  echo "== test_$program"
  if ! (cd "$build/tests" && "$root/tests/support/test-env.sh" "./test_$program" --gtest_brief=1); then
    failed+=("test_$program")
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Each run, its scripted input and the log line (UTF-8) that shows it got there.
runs=("--movie movie/sample.wmv" "--sound bgm/loop01.ogg")
inputs=("window-type@30:1" "")
reached=("CApp: the movie has played to its end" "CApp: the sound's fade-in has ended")
for i in "${!runs[@]}"; do
  run=${runs[$i]}
  echo "== orvane $run"
  rm -rf "$work/data" "$work/run"
  mkdir -p "$work/data" "$work/run"
  # shellcheck disable=SC2086
  (cd "$build/game" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$work/data" \
     XDG_RUNTIME_DIR="$work/run" ORVANE_SKIP_START_SCENES=1 ORVANE_INPUT="${inputs[$i]}" exec ./orvane $run) &
  game=$!
  # Until the line is in the log (the per-user folder's log.txt), the game has ended, or the time is up.
  got=0
  deadline=$((SECONDS + seconds))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if grep -qsF "${reached[$i]}" "$work"/data/*/log.txt; then got=1; break; fi
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$game" 2>/dev/null || true
  status=0
  wait "$game" || status=$?
  if [ "$got" != 1 ]; then
    echo "orvane $run: no \"${reached[$i]}\" in its log" >&2
    failed+=("orvane $run")
  elif [ "$status" != 0 ]; then
    echo "orvane $run ended with $status" >&2
    failed+=("orvane $run")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  printf 'failed under ThreadSanitizer: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "ThreadSanitizer: every run clean"
