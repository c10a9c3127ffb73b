#!/usr/bin/env bash
# Builds everything and runs the whole test suite. Installs what is missing first; the tests
# start their own servers (OpenSSH sshd on loopback, the reference backend, a private D-Bus
# session with a secret store), so nothing else needs to be running.
#
# The suite runs once, in its own build folder, with AddressSanitizer and
# UndefinedBehaviorSanitizer: a use after free, an overflow or undefined behaviour anywhere fails
# the test that hit it. Leak reports are off (the toolkit and system libraries keep process-long
# allocations that are not ours to free). Extra arguments go to ctest, e.g. `-L e2e`.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build-sanitize}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSSHDESK_WERROR=ON -DSSHDESK_SANITIZE=ON \
    >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:halt_on_error=1:detect_stack_use_after_return=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 "$@"
