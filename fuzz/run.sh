#!/usr/bin/env bash
# Runs one fuzz target for a while: fuzz/run.sh <target> [seconds, default 600] [libFuzzer flags...]
# Builds it first in build-fuzz/ (clang). The corpus grows in build-fuzz/runs/<target>/ (start it
# from the seeds in fuzz/corpus/<target>/); a crash is kept there as crash-* and can be run again
# with `build-fuzz/fuzz/<target> <file>`.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh <target> [seconds] [libFuzzer flags...]}
seconds=${2:-600}
shift $(($# < 2 ? $# : 2))
BUILD_DIR=${BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSSHDESK_FUZZ=ON \
    -DSSHDESK_BUILD_TESTS=OFF -DSSHDESK_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" --target "$target"
runs="$BUILD_DIR/runs/$target"
mkdir -p "$runs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:halt_on_error=1:detect_stack_use_after_return=0}
export QT_QPA_PLATFORM=offscreen
exec "$BUILD_DIR/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$runs/" \
    "$@" "$runs" "fuzz/corpus/$target"
