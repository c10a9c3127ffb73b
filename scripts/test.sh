#!/usr/bin/env bash
# Builds everything and runs the whole test suite. Installs what is missing first; the tests
# start their own servers (OpenSSH sshd on loopback, the reference backend, a private D-Bus
# session with a secret store), so nothing else needs to be running.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSSHDESK_WERROR=ON >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 "$@"
