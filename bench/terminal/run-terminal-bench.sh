#!/usr/bin/env bash
# The terminal's share of a flood next to OpenSSH on the same machine, same file, same run:
# `ssh host cat FILE > /dev/null` (the whole trip, OpenSSH's client discarding the text) against
# our emulator consuming the same text from memory. The emulator must be far faster than the
# trip, or it would be the bottleneck of a session; bench/ssh measures the trip through our own
# SSH layer. Then the emulator benchmark proper (throughput, paint, flood, stall).
#
#   bench/terminal/run-terminal-bench.sh [BUILD_DIR]
#
# Needs root (it starts a loopback sshd with the test fixture script) and sshpass. The 200 MB
# text file is the one bench/ssh uses, made here when missing.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
BENCH=$BUILD/bench/terminal/terminal_bench
[ -x "$BENCH" ] || { echo "build it first: cmake --build $BUILD --target terminal_bench" >&2; exit 1; }
SCRIPT=$ROOT/tests/fixtures/sshd/sshd-fixture.sh
SERVER=$BUILD/sshd-terminal-bench
USER1=${SSH_TEST_USER:-sshdesk_test}
export SSHPASS=${SSH_TEST_PASSWORD:-sshdesk-Test-Pass-1}

"$SCRIPT" start "$SERVER" --config "LogLevel INFO" >/dev/null
trap '"$SCRIPT" stop "$SERVER"' EXIT
PORT=$(cat "$SERVER/port")
HOME1=$(getent passwd "$USER1" | cut -d: -f6)
TEXT=$HOME1/bench-text.txt
if [ ! -f "$TEXT" ]; then
    python3 "$ROOT/bench/make-bench-text.py" "$TEXT"
    chown "$USER1:" "$TEXT"
fi

echo "OpenSSH: $(ssh -V 2>&1); machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
MB=$(($(stat -c %s "$TEXT") / 1000000))
for round in 1 2 3; do
    START=$(date +%s.%N)
    sshpass -e ssh -p "$PORT" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR \
        "$USER1@127.0.0.1" cat bench-text.txt >/dev/null
    END=$(date +%s.%N)
    python3 -c "print('OpenSSH ssh host cat, round $round: %.1f MB/s (%d MB in %.2f s)' % ($MB / ($END - $START), $MB, $END - $START))"
    QT_QPA_PLATFORM=offscreen "$BENCH" file "$TEXT" | sed "s/^/ours, round $round: /"
done
QT_QPA_PLATFORM=offscreen "$BENCH"
