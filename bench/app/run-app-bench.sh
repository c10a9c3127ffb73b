#!/usr/bin/env bash
# The whole program as a user runs it, next to xterm: resident memory through five cycles of
# five terminal tabs that each print 10 MB (and PSS of five xterm + ssh pairs after the same
# text), and start to first drawn window, ours, xterm's and a bare Qt window's (the floor any Qt
# Widgets program starts from). One run, one table, each figure beside its target.
#
#   bench/app/run-app-bench.sh [BUILD_DIR]
#
# BUILD_DIR is a build without sanitizers (memory figures of a sanitized build mean nothing):
#   cmake -S . -B build-plain -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
#   cmake --build build-plain --target sshdesk sshdesk-server app_bench bare_qt_window
# Needs root (it starts a loopback sshd with the test fixture script), Xvfb, xterm and sshpass;
# the secret store and the backend are private to the run. APP_BENCH_CYCLES and
# APP_BENCH_STARTS change the number of cycles (5) and of timed starts (7).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
BENCH=$BUILD/bench/app/app_bench
SSHDESK=$BUILD/app/sshdesk
for binary in "$BENCH" "$SSHDESK" "$BUILD/bench/app/bare_qt_window"; do
    [ -x "$binary" ] || { echo "build it first: cmake --build $BUILD --target sshdesk sshdesk-server app_bench bare_qt_window" >&2; exit 1; }
done
SCRIPT=$ROOT/tests/fixtures/sshd/sshd-fixture.sh
SERVER=$BUILD/sshd-app-bench
USER1=${SSH_TEST_USER:-sshdesk_test}

"$SCRIPT" start "$SERVER" >/dev/null
trap '"$SCRIPT" stop "$SERVER"' EXIT
HOME1=$(getent passwd "$USER1" | cut -d: -f6)

# 10 MB of log lines, some with multi-byte characters, as a busy log would look.
TEXT=app-bench-10mb.txt
if [ ! -f "$HOME1/$TEXT" ]; then
    python3 - "$HOME1/$TEXT" <<'PY'
import sys
line = "%08d 2024-05-01T12:00:00 INFO servicio=facturación usuario=ñandú estado=ok latencia=12ms €\n"
with open(sys.argv[1], "w", encoding="utf-8") as f:
    i, size = 0, 0
    while size < 10 * 1000 * 1000:
        s = line % i
        f.write(s)
        size += len(s.encode())
        i += 1
PY
    chown "$USER1:" "$HOME1/$TEXT"
fi

export SSH_TEST_HOST=127.0.0.1 SSH_TEST_PORT=$(cat "$SERVER/port")
export APP_BENCH_SSHDESK=$SSHDESK APP_BENCH_BARE_QT=$BUILD/bench/app/bare_qt_window APP_BENCH_TEXT=$TEXT
unset QT_QPA_PLATFORM
# The program's own log lines would bury the figures.
export QT_LOGGING_RULES="*.debug=false;*.info=false"
# Five cycles on a busy machine take longer than QtTest's default limit for one test function.
export QTEST_FUNCTION_TIMEOUT=3600000
echo "OpenSSH: $(ssh -V 2>&1); xterm: $(xterm -v); machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
# -br: a black root, so a window nobody has painted yet is one colour.
"$ROOT/tests/common/with-secret-service.sh" \
    xvfb-run -a -s "-screen 0 1920x1080x24 -br -nolisten tcp" "$BENCH" -maxwarnings 0 measure
