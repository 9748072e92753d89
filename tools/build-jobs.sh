# Sourced by the build scripts: `jobs`, the number of parallel build jobs: as many as processors, unless
# ORVANE_JOBS (or CMake's own CMAKE_BUILD_PARALLEL_LEVEL) says otherwise. Anything but a number 1 or more stops
# the script.
jobs=${ORVANE_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
case $jobs in
  '' | *[!0-9]* | 0*)
    echo "ORVANE_JOBS must be a number of parallel build jobs (1 or more), not \"$jobs\"" >&2
    exit 2
    ;;
esac
