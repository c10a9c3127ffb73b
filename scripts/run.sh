#!/usr/bin/env bash
# Builds the client and the reference backend, starts the backend on its default address (unless
# one already answers there), then runs the client. Closing the client stops the backend it started.
#
# The backend keeps its database, key file, log and mail outbox (where the verification codes
# arrive) in ${XDG_DATA_HOME:-$HOME/.local/share}/sshdesk/.
#
# --smoke (or SSHDESK_RUN_SMOKE=1) proves the command on this machine instead: the same build, a
# backend of its own on a free port with a throw-away data folder, the client offscreen against it
# with a throw-away configuration until its first drawn window, then both stop. It ends with 0
# only if all of that happened. BUILD_DIR chooses the build folder (default build/);
# CMAKE_BUILD_PARALLEL_LEVEL the number of compile jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
smoke=${SSHDESK_RUN_SMOKE:-0}
for argument in "$@"; do
    case "$argument" in
    --smoke) smoke=1 ;;
    *)
        echo "usage: $0 [--smoke]" >&2
        exit 2
        ;;
    esac
done
./scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Both always: the client is part of every checkout, and asking the build tool which targets exist
# (through a pipe that may close early) once made a fresh clone skip it.
cmake --build "$BUILD_DIR" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target sshdesk-server sshdesk
server=$BUILD_DIR/server/sshdesk-server
client=$BUILD_DIR/app/sshdesk

server_pid=""
stop_server() {
    if [ -n "$server_pid" ]; then
        kill -TERM "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
        server_pid=""
    fi
}

if [ "$smoke" = 1 ]; then
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/sshdesk-smoke.XXXXXX")
    trap 'stop_server; rm -rf "$scratch"' EXIT
    mkdir -p "$scratch/data" "$scratch/home/runtime"
    chmod 700 "$scratch/data" "$scratch/home/runtime"
    # Port 0: the system picks a free one, so a backend already running here is left alone.
    "$server" --listen 127.0.0.1 --port 0 --db "$scratch/data/server.db" --outbox "$scratch/data/outbox" \
        --key-file "$scratch/data/server.key" >"$scratch/server.log" 2>&1 &
    server_pid=$!
    url=""
    for _ in $(seq 1 300); do
        url=$(sed -n 's#^listening on \(http://127\.0\.0\.1:[0-9]*\)$#\1#p' "$scratch/server.log")
        [ -n "$url" ] && break
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$url" ]; then
        cat "$scratch/server.log" >&2
        echo "smoke: the backend did not start" >&2
        exit 1
    fi
    echo "smoke: backend at $url"
    # The user's own settings, session and secret store stay out of it.
    status=0
    HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/config" XDG_DATA_HOME="$scratch/home/data" \
        XDG_CACHE_HOME="$scratch/home/cache" XDG_RUNTIME_DIR="$scratch/home/runtime" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/home/no-bus" QT_QPA_PLATFORM=offscreen \
        SSHDESK_QUIT_AFTER_FIRST_FRAME=1 \
        timeout 120 "$client" --api-url "$url" >"$scratch/client.log" 2>&1 || status=$?
    if [ "$status" != 0 ] || ! grep -qx "first frame drawn" "$scratch/client.log"; then
        cat "$scratch/client.log" >&2
        echo "smoke: the client drew no window (exit status $status)" >&2
        exit 1
    fi
    echo "smoke: the client drew its first window and quit"
    kill -0 "$server_pid" 2>/dev/null || { echo "smoke: the backend ended on its own" >&2; exit 1; }
    kill -TERM "$server_pid"
    status=0
    wait "$server_pid" || status=$?
    server_pid=""
    [ "$status" = 0 ] || { echo "smoke: the backend ended with status $status" >&2; exit 1; }
    echo "smoke: backend stopped; the run command works"
    exit 0
fi

trap stop_server EXIT
ADDRESS=127.0.0.1
PORT=8787
DATA_DIR="${XDG_DATA_HOME:-$HOME/.local/share}/sshdesk"
answers() { [ "$(curl -s -o /dev/null -w '%{http_code}' --max-time 2 "http://$ADDRESS:$PORT/auth")" != "000" ]; }

if answers; then
    echo "A backend already answers at http://$ADDRESS:$PORT; using it."
else
    mkdir -p "$DATA_DIR"
    chmod 700 "$DATA_DIR"
    "$server" --listen "$ADDRESS" --port "$PORT" --db "$DATA_DIR/server.db" \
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
    echo "First developer account: $server grant-dev --db $DATA_DIR/server.db EMAIL"
fi

"$client"
