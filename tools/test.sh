#!/usr/bin/env bash
# Builds everything the tests need with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# At its end (also after a failure) it prints the time each stage took.
set -euo pipefail
cd "$(dirname "$0")/.."

stages=()
stage_start=$SECONDS
stage() {  # stage NAME: ends the running stage under NAME
  stages+=("$(printf '%-10s %5d s' "$1" $((SECONDS - stage_start)))")
  stage_start=$SECONDS
}
report() {
  local status=$?
  echo "== stage times (status $status) =="
  local s
  for s in "${stages[@]}"; do echo "   $s"; done
  echo "   total      $(printf '%5d' "$SECONDS") s"
}
trap report EXIT

tools/install-deps.sh
stage packages
build=${ORVANE_TEST_BUILD:-build-asan}
# As many build jobs as processors (and twice as many tests at once), unless ORVANE_JOBS (or CMake's
# CMAKE_BUILD_PARALLEL_LEVEL) says fewer.
. tools/build-jobs.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=ON -DORVANE_BENCH=OFF >/dev/null
stage configure
cmake --build "$build" -j "$jobs"
stage build
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Headless: SDL's dummy drivers, and message boxes answered without a person.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# The longest tests start first: CTest orders by the times of the build's last run, and a new build starts from
# the table kept in the repository (tests/ctest-costs.txt, the times of a whole run on two processors).
costs="$build/Testing/Temporary/CTestCostData.txt"
if [ ! -f "$costs" ] && [ -f tests/ctest-costs.txt ]; then
  mkdir -p "$(dirname "$costs")"
  cp tests/ctest-costs.txt "$costs"
fi
# Many tests spend most of their time waiting (games paced to 60 frames a second, child processes, sounds played
# in real time), so twice as many run at once as there are processors.
ctest --test-dir "$build" --output-on-failure -j "$((jobs * 2))"
stage tests
