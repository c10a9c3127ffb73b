#!/usr/bin/env bash
# Builds the client and the reference backend, starts the backend on its default address (unless
# one already answers there), then runs the client. Closing the client stops the backend it started.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target sshdesk
exec "$BUILD_DIR/app/sshdesk"
