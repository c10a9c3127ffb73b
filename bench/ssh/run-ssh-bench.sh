#!/usr/bin/env bash
# SSH benchmarks: our client next to OpenSSH's ssh and sftp on the same loopback sshd, files and
# run. Needs root (it starts its own sshd with the test fixture script) and sshpass.
#
#   bench/ssh/run-ssh-bench.sh [BUILD_DIR] [--only memory|setup|keys|download|upload|terminal] [--rounds N]
#
# For the set-up with a key and through the agent, a throw-away ed25519 key (in a temporary
# folder, authorised there for this server only) and an ssh-agent of the run's own holding it.
# Files: 256 MB of random bytes (SFTP) and 200 MB of text (terminal), made once in the bench
# user's home and kept for later runs.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$ROOT/build}
[ $# -gt 0 ] && shift
BUILD=$(cd "$BUILD" && pwd)
SCRIPT=$ROOT/tests/fixtures/sshd/sshd-fixture.sh
SERVER=$BUILD/sshd-bench
USER1=${SSH_TEST_USER:-sshdesk_test}
export SSH_BENCH_PASSWORD=${SSH_TEST_PASSWORD:-sshdesk-Test-Pass-1}

BENCH=$BUILD/bench/ssh/bench_ssh
[ -x "$BENCH" ] || { echo "build it first: cmake --build $BUILD --target bench_ssh" >&2; exit 1; }
KEYS=$(mktemp -d)
AGENT_PID=""
cleanup() {
    "$SCRIPT" stop "$SERVER"
    [ -n "$AGENT_PID" ] && kill "$AGENT_PID" 2>/dev/null
    rm -rf "$KEYS" "${LOCAL:-}"
}
trap cleanup EXIT
ssh-keygen -q -t ed25519 -N '' -C bench-key -f "$KEYS/id_bench"
cp "$KEYS/id_bench.pub" "$KEYS/authorized_keys"
# sshd reads authorized_keys as the bench user; the private key stays 0600.
chmod 0755 "$KEYS"
chmod 0644 "$KEYS/authorized_keys"
"$SCRIPT" start "$SERVER" --config "LogLevel INFO" --config "PubkeyAuthentication yes" \
    --config "AuthorizedKeysFile $KEYS/authorized_keys" --config "StrictModes no" >/dev/null
eval "$(ssh-agent -s -a "$KEYS/agent.sock")" >/dev/null
AGENT_PID=$SSH_AGENT_PID
unset SSH_AUTH_SOCK SSH_AGENT_PID
SSH_AUTH_SOCK=$KEYS/agent.sock ssh-add -q "$KEYS/id_bench"
PORT=$(cat "$SERVER/port")
HOME1=$(getent passwd "$USER1" | cut -d: -f6)

if [ ! -f "$HOME1/bench-256.bin" ]; then
    head -c $((256 * 1024 * 1024)) /dev/urandom >"$HOME1/bench-256.bin"
fi
if [ ! -f "$HOME1/bench-text.txt" ]; then
    python3 "$ROOT/bench/make-bench-text.py" "$HOME1/bench-text.txt"
fi
chown "$USER1:" "$HOME1/bench-256.bin" "$HOME1/bench-text.txt"
LOCAL=$(mktemp -d)
cp "$HOME1/bench-256.bin" "$LOCAL/bench-256.bin"

echo "OpenSSH: $(ssh -V 2>&1); machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
"$BENCH" --port "$PORT" --user "$USER1" --binary bench-256.bin \
    --local-binary "$LOCAL/bench-256.bin" --text bench-text.txt \
    --key "$KEYS/id_bench" --agent-socket "$KEYS/agent.sock" "$@"
rm -f "$HOME1/bench-upload-ours.bin" "$HOME1/bench-upload-openssh.bin"
