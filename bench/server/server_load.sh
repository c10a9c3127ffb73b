#!/usr/bin/env bash
# Load benchmark of the reference backend on loopback.
#
#   bench/server/server_load.sh [path/to/sshdesk-server]
#
# Starts the server on a free port with a throw-away database, registers an account, saves HOSTS
# hosts, then runs wrk against GET /host/listar/<id> (token check, SQLite read, decryption of
# every host password, JSON). The same wrk then runs against nginx serving that exact answer as a
# static file, which is the ceiling for this machine. Prints requests/s and p99 latency of both
# and their ratios. Then, on a second server, the time of one normal request while SLOW (200)
# sockets hold half a request each. Environment: DURATION (default 10s), CONNECTIONS (32),
# THREADS (2), HOSTS (20), SLOW (200).
set -euo pipefail

SERVER_BIN=${1:-${SSHDESK_SERVER_BIN:-build/server/sshdesk-server}}
DURATION=${DURATION:-10s}
CONNECTIONS=${CONNECTIONS:-32}
THREADS=${THREADS:-2}
HOSTS=${HOSTS:-20}
SLOW=${SLOW:-200}

for tool in wrk nginx curl; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done
[ -x "$SERVER_BIN" ] || { echo "no server binary at $SERVER_BIN" >&2; exit 1; }

work=$(mktemp -d /tmp/sshdesk-bench.XXXXXX)
server_pid=""
nginx_pid=""
slow_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    [ -n "$slow_pid" ] && kill -TERM "$slow_pid" 2>/dev/null && wait "$slow_pid" 2>/dev/null || true
    [ -n "$nginx_pid" ] && kill -QUIT "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    local port
    for port in $(seq 18700 18999); do
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
    done
    echo "no free port" >&2
    exit 1
}

# --- the server --------------------------------------------------------------------------------
"$SERVER_BIN" --listen 127.0.0.1 --port 0 --db "$work/server.db" --outbox "$work/outbox" \
    --key-file "$work/server.key" >"$work/server.log" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 1 200); do
    port=$(sed -n 's|^listening on http://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$work/server.log")
    [ -n "$port" ] && break
    sleep 0.05
done
[ -n "$port" ] || { echo "server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }
base="http://127.0.0.1:$port"

answer=$(curl -sf -X POST "$base/usuarios" -H 'Content-Type: application/json' \
    -d '{"nombre":"Bench","correo":"bench@example.com","password":"Bench-Password-1!"}')
token=$(sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p' <<<"$answer")
user_id=$(sed -n 's/^{"usuario":{[^}]*"_id":"\([0-9a-f]*\)".*/\1/p' <<<"$answer")
[ -n "$token" ] && [ -n "$user_id" ] || { echo "registration failed: $answer" >&2; exit 1; }

for i in $(seq 1 "$HOSTS"); do
    curl -sf -o /dev/null -X POST "$base/host" -H 'Content-Type: application/json' -H "x-token: $token" \
        -d "{\"nombre\":\"server-$i\",\"usuario\":\"deploy\",\"owner\":\"$user_id\",\"direccionip\":\"192.0.2.$i\",\"port\":22,\"password\":\"password-$i\",\"img\":\"assets/icons/server.svg\"}"
done

# --- nginx with the same answer as a static file -----------------------------------------------
mkdir -p "$work/nginx/www" "$work/nginx/tmp"
curl -sf -H "x-token: $token" "$base/host/listar/$user_id" >"$work/nginx/www/hosts.json"
chmod 755 "$work" "$work/nginx" "$work/nginx/www"
chmod 644 "$work/nginx/www/hosts.json"
nginx_port=$(free_port)
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 1024; }
http {
    access_log off;
    default_type application/json;
    client_body_temp_path $work/nginx/tmp;
    proxy_temp_path $work/nginx/tmp;
    fastcgi_temp_path $work/nginx/tmp;
    uwsgi_temp_path $work/nginx/tmp;
    scgi_temp_path $work/nginx/tmp;
    keepalive_requests 100000;
    server {
        listen 127.0.0.1:$nginx_port;
        root $work/nginx/www;
    }
}
CONF
nginx -e "$work/nginx/error.log" -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
for _ in $(seq 1 100); do
    curl -sf -o /dev/null "http://127.0.0.1:$nginx_port/hosts.json" && break
    sleep 0.05
done
cmp -s <(curl -sf "http://127.0.0.1:$nginx_port/hosts.json") <(curl -sf -H "x-token: $token" "$base/host/listar/$user_id") ||
    { echo "nginx and the server do not answer the same body" >&2; exit 1; }

# --- wrk ---------------------------------------------------------------------------------------
# Prints "requests_per_second p99_in_ms" for one run.
measure() {
    local output rps p99
    output=$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"$DURATION" --latency "$@")
    if grep -q "Non-2xx" <<<"$output"; then
        echo "wrk saw failed answers:" >&2
        echo "$output" >&2
        exit 1
    fi
    rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$output")
    p99=$(awk '$1 == "99%" {print $2}' <<<"$output")
    echo "$rps $(to_ms "$p99")"
}
to_ms() {
    awk -v v="$1" 'BEGIN {
        n = v + 0; u = v; sub(/^[0-9.]+/, "", u);
        if (u == "us") n /= 1000; else if (u == "s") n *= 1000; else if (u == "m") n *= 60000;
        printf "%.2f", n }'
}

list_url="$base/host/listar/$user_id"
static_url="http://127.0.0.1:$nginx_port/hosts.json"
# Short warm-up of both, so neither pays for first-touch costs in the measured run.
wrk -t1 -c4 -d1s -H "x-token: $token" "$list_url" >/dev/null
wrk -t1 -c4 -d1s "$static_url" >/dev/null

read -r server_rps server_p99 < <(measure -H "x-token: $token" "$list_url")
read -r nginx_rps nginx_p99 < <(measure "$static_url")

bytes=$(stat -c %s "$work/nginx/www/hosts.json")
echo
echo "GET /host/listar/<id> with $HOSTS hosts ($bytes-byte answer); wrk -t$THREADS -c$CONNECTIONS -d$DURATION on $(nproc) cores"
printf "%-36s %14s %12s\n" "target" "requests/s" "p99 (ms)"
printf "%-36s %14.0f %12.2f\n" "sshdesk-server (SQLite, decrypt)" "$server_rps" "$server_p99"
printf "%-36s %14.0f %12.2f\n" "nginx static file (ceiling)" "$nginx_rps" "$nginx_p99"
awk -v a="$server_rps" -v b="$nginx_rps" -v c="$server_p99" -v d="$nginx_p99" 'BEGIN {
    printf "%-36s %13.2fx %11.2fx\n", "server / nginx", a / b, (d > 0 ? c / d : 0) }'

# --- slow clients ------------------------------------------------------------------------------
# All from this one address, so the second server lets that many connections in from it: every
# slow socket is accepted and held, and the normal request still has to get through.
"$SERVER_BIN" --listen 127.0.0.1 --port 0 --db "$work/slow.db" --outbox "$work/slow-outbox" \
    --key-file "$work/slow.key" --max-connections-per-address $((SLOW + 16)) >"$work/slow.log" 2>&1 &
slow_pid=$!
slow_port=""
for _ in $(seq 1 200); do
    slow_port=$(sed -n 's|^listening on http://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$work/slow.log")
    [ -n "$slow_port" ] && break
    sleep 0.05
done
[ -n "$slow_port" ] || { echo "second server did not start:" >&2; cat "$work/slow.log" >&2; exit 1; }
held=()
for _ in $(seq 1 "$SLOW"); do
    exec {fd}<>"/dev/tcp/127.0.0.1/$slow_port"
    printf 'GET /auth HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Wait: ' >&"$fd"
    held+=("$fd")
done
answer=$(curl -s -o /dev/null -w '%{http_code} %{time_total}' --max-time 30 "http://127.0.0.1:$slow_port/auth" || true)
for fd in "${held[@]}"; do exec {fd}>&-; done
echo
printf "%-36s %s (HTTP %s)\n" "GET /auth beside $SLOW half-open sockets" "$(awk '{printf "%.2f ms", $2 * 1000}' <<<"$answer")" \
    "${answer%% *}"
