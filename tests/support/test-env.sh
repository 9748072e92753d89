#!/bin/sh
# Runs one test program in the environment the tests need, so that a plain `ctest` passes on any machine:
# SDL's dummy video and audio drivers (no display or sound device is needed) and the sanitizer options of
# tools/test.sh (some tests ask for impossible allocations on purpose). A value already set is kept.
: "${SDL_VIDEODRIVER:=dummy}"
: "${SDL_AUDIODRIVER:=dummy}"
: "${ASAN_OPTIONS:=detect_leaks=1:abort_on_error=1:strict_string_checks=1:allocator_may_return_null=1}"
: "${UBSAN_OPTIONS:=print_stacktrace=1:halt_on_error=1}"
: "${TSAN_OPTIONS:=allocator_may_return_null=1}"
export SDL_VIDEODRIVER SDL_AUDIODRIVER ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS
exec "$@"
