#!/usr/bin/env bash
# Soak: five terminal tabs printing without pause and files uploaded and downloaded over and over,
# for ten minutes, with the program's resident memory (RSS and PSS), malloc heap and thread count
# printed at the start, every minute and at the end.
#
#   bench/soak/run-soak-bench.sh [BUILD_DIR] [--minutes N]
#
# BUILD_DIR is a build without sanitizers (memory figures of a sanitized build mean nothing):
#   cmake -S . -B build-plain -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
#   cmake --build build-plain --target sshdesk-server soak_bench
# Needs root (it starts a loopback sshd with the test fixture script) and Xvfb; the secret store
# and the backend are private to the run.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$ROOT/build
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
    BUILD=$1
    shift
fi
BUILD=$(cd "$BUILD" && pwd)
MINUTES=10
while [ $# -gt 0 ]; do
    case $1 in
    --minutes) MINUTES=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
BENCH=$BUILD/bench/soak/soak_bench
[ -x "$BENCH" ] || { echo "build it first: cmake --build $BUILD --target sshdesk-server soak_bench" >&2; exit 1; }
SCRIPT=$ROOT/tests/fixtures/sshd/sshd-fixture.sh
SERVER=$BUILD/sshd-soak
USER1=${SSH_TEST_USER:-sshdesk_test}

"$SCRIPT" start "$SERVER" >/dev/null
LOCAL=$(mktemp -d)
trap '"$SCRIPT" stop "$SERVER"; rm -rf "$LOCAL"' EXIT
HOME1=$(getent passwd "$USER1" | cut -d: -f6)

# 1 MB of log lines, some with multi-byte characters; each tab prints it again and again.
TEXT=soak-1mb.txt
if [ ! -f "$HOME1/$TEXT" ]; then
    python3 - "$HOME1/$TEXT" <<'PY'
import sys
line = "%08d 2024-05-01T12:00:00 INFO servicio=facturación usuario=ñandú estado=ok latencia=12ms €\n"
with open(sys.argv[1], "w", encoding="utf-8") as f:
    i, size = 0, 0
    while size < 1000 * 1000:
        s = line % i
        f.write(s)
        size += len(s.encode())
        i += 1
PY
    chown "$USER1:" "$HOME1/$TEXT"
fi
# The file that goes up and comes back down.
head -c $((16 * 1024 * 1024)) /dev/urandom >"$LOCAL/soak-16mb.bin"

export SSH_TEST_HOST=127.0.0.1 SSH_TEST_PORT=$(cat "$SERVER/port")
export SOAK_MINUTES=$MINUTES SOAK_TEXT=$TEXT SOAK_LOCAL_FILE=$LOCAL/soak-16mb.bin SOAK_WORK=$LOCAL
# QtTest ends a test function after five minutes unless told otherwise: the soak, plus half an
# hour for signing up, opening the tabs and closing them.
WHOLE_MINUTES=${MINUTES%.*}
export QTEST_FUNCTION_TIMEOUT=$(((${WHOLE_MINUTES:-0} + 31) * 60000))
unset QT_QPA_PLATFORM
echo "soak of $MINUTES min; OpenSSH: $(ssh -V 2>&1); machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$ROOT/tests/common/with-secret-service.sh" \
    xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$BENCH" -maxwarnings 0 soak
rm -f "$HOME1"/soak-up-*.bin
