#!/usr/bin/env bash
# Builds the game and runs it on the sample data laid beside the binary. Without arguments it starts the game
# itself; any arguments (an authors' switch such as "--scenario scr/sample.txt") are handed to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=${ORVANE_BUILD:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF >/dev/null
# As many build jobs as processors, unless ORVANE_JOBS (or CMake's CMAKE_BUILD_PARALLEL_LEVEL) says fewer.
. tools/build-jobs.sh
cmake --build "$build" -j "$jobs"
if [ -x "$build/game/orvane" ]; then
  # The game reads its settings and data beside itself, wherever it is started from.
  exec "$build/game/orvane" "$@"
fi
echo "The game program is not built yet: only the foundation libraries exist so far." >&2
exit 1
