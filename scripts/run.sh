#!/usr/bin/env bash
# Builds the client and the reference backend, starts the backend on its default address (unless
# one already answers there), then runs the client. Closing the client stops the backend it started.
#
# The backend keeps its database, key file, log and mail outbox (where the verification codes
# arrive) in ${XDG_DATA_HOME:-$HOME/.local/share}/sshdesk/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
has_target() { ninja -C "$BUILD_DIR" -t targets all 2>/dev/null | grep -q "^$1:"; }
targets=(sshdesk-server)
has_target sshdesk && targets+=(sshdesk)
cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${targets[@]}"

ADDRESS=127.0.0.1
PORT=8787
DATA_DIR="${XDG_DATA_HOME:-$HOME/.local/share}/sshdesk"
answers() { [ "$(curl -s -o /dev/null -w '%{http_code}' --max-time 2 "http://$ADDRESS:$PORT/auth")" != "000" ]; }

server_pid=""
stop_server() {
    if [ -n "$server_pid" ]; then
        kill -TERM "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
}
trap stop_server EXIT

if answers; then
    echo "A backend already answers at http://$ADDRESS:$PORT; using it."
else
    mkdir -p "$DATA_DIR"
    chmod 700 "$DATA_DIR"
    "$BUILD_DIR/server/sshdesk-server" --listen "$ADDRESS" --port "$PORT" --db "$DATA_DIR/server.db" \
        --outbox "$DATA_DIR/outbox" --key-file "$DATA_DIR/server.key" >>"$DATA_DIR/server.log" 2>&1 &
    server_pid=$!
    for _ in $(seq 1 100); do
        answers && break
        if ! kill -0 "$server_pid" 2>/dev/null; then
            server_pid=""
            echo "The backend did not start; see $DATA_DIR/server.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    answers || { echo "The backend does not answer at http://$ADDRESS:$PORT; see $DATA_DIR/server.log" >&2; exit 1; }
    echo "Backend at http://$ADDRESS:$PORT (log: $DATA_DIR/server.log)."
    echo "Verification codes arrive as files in $DATA_DIR/outbox/"
    echo "First developer account: $BUILD_DIR/server/sshdesk-server grant-dev --db $DATA_DIR/server.db EMAIL"
fi

if [ -x "$BUILD_DIR/app/sshdesk" ]; then
    "$BUILD_DIR/app/sshdesk"
elif [ -n "$server_pid" ]; then
    echo "The client is not built yet; the backend runs until Ctrl+C."
    wait "$server_pid" || true
    server_pid=""
fi
