#!/usr/bin/env bash
# Builds everything and runs the whole test suite. Installs what is missing first; the tests
# start their own servers (OpenSSH sshd on loopback, the reference backend, a private D-Bus
# session with a secret store), so nothing else needs to be running.
#
# The suite runs once, in its own build folder, with AddressSanitizer and
# UndefinedBehaviorSanitizer: a use after free, an overflow or undefined behaviour anywhere fails
# the test that hit it. Leak reports are off (the toolkit and system libraries keep process-long
# allocations that are not ours to free). Among the tests, `runcommand_smoke` (label `smoke`)
# proves the run command: `scripts/run.sh --smoke` from a fresh clone of the last commit, in a
# plain build folder of its own (ccache keeps that rebuild cheap). Before the build, every tracked
# C++ file is checked against .clang-format. After the suite, the tests of the threaded code run
# again with ThreadSanitizer (scripts/test-tsan.sh), then the fuzz targets run briefly (see
# fuzz/run.sh for longer runs). Extra arguments go to every ctest run, e.g. `-L e2e` or `-L fuzz`.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# Seconds, before the long build: a file out of format stops here with the command that fixes it,
# and an include that makes the folders of app/ui depend on each other in a circle with its files.
./scripts/check-format.sh
./scripts/check-ui-folders.py
BUILD_DIR=${BUILD_DIR:-build-sanitize}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSSHDESK_WERROR=ON -DSSHDESK_SANITIZE=ON \
    >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:halt_on_error=1:detect_stack_use_after_return=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 600 "$@" || status=$?

# The tests of the threaded code again, with ThreadSanitizer in build-tsan/ (see the script).
./scripts/test-tsan.sh "$@" || status=$?

# The fuzz targets (clang with libFuzzer): each runs a few seconds from its seed corpus (label
# "fuzz"). Only the libraries they link are built, in their own folder.
FUZZ_DIR=${FUZZ_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSSHDESK_FUZZ=ON \
    -DSSHDESK_BUILD_TESTS=OFF -DSSHDESK_BUILD_BENCH=OFF >/dev/null
cmake --build "$FUZZ_DIR" --target fuzz_all -j"$(nproc)"
ctest --test-dir "$FUZZ_DIR" --output-on-failure --timeout 600 "$@" || status=$?
exit $status
