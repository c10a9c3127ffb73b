#!/usr/bin/env bash
# Load benchmark of the reference backend on PostgreSQL, behind nginx, with one and two instances.
#
#   bench/server/server_scale.sh [path/to/sshdesk-server]
#
# Starts a throw-away PostgreSQL cluster (tests/fixtures/postgres), two server instances on one
# database with one shared key file, and nginx on loopback in front: one upstream with the first
# instance only, one with both (round-robin), and the host list as a static file (the ceiling).
# Registers an account, saves HOSTS hosts, then runs wrk against GET /host/listar/<id> through
# each and prints requests/s and p99 latency. Environment: DURATION (default 10s), CONNECTIONS
# (32), THREADS (2), HOSTS (20), SERVER_THREADS (worker threads per instance, server default).
# Needs root or a user PostgreSQL accepts, as the fixture does.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
SERVER_BIN=${1:-${SSHDESK_SERVER_BIN:-build/server/sshdesk-server}}
DURATION=${DURATION:-10s}
CONNECTIONS=${CONNECTIONS:-32}
THREADS=${THREADS:-2}
HOSTS=${HOSTS:-20}
SERVER_THREADS=${SERVER_THREADS:-}
PG_BIN=${SSHDESK_PG_BIN:-/usr/lib/postgresql/15/bin}
FIXTURE=$HERE/../../tests/fixtures/postgres/postgres-fixture.sh

for tool in wrk nginx curl; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done
[ -x "$SERVER_BIN" ] || { echo "no server binary at $SERVER_BIN" >&2; exit 1; }

work=$(mktemp -d /tmp/sshdesk-scale.XXXXXX)
nginx_pid=""
cleanup() {
    # Instances are started inside $(...), so their ids are kept in a file, not a variable.
    local pid
    for pid in $(cat "$work/instances" 2>/dev/null); do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in $(cat "$work/instances" 2>/dev/null); do
        for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    done
    [ -n "$nginx_pid" ] && kill -QUIT "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
    "$FIXTURE" stop "$work/pg" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    local port
    for port in $(seq 18700 18999); do
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && ! grep -qx "$port" "$work/ports" 2>/dev/null; then
            echo "$port" >>"$work/ports"
            echo "$port"
            return
        fi
    done
    echo "no free port" >&2
    exit 1
}

# --- PostgreSQL and two instances --------------------------------------------------------------
"$FIXTURE" start "$work/pg" >/dev/null
pg_port=$(cat "$work/pg/port")
pg_user=$(cat "$work/pg/user")
"$PG_BIN/createdb" -h "$(cat "$work/pg/cluster")/socket" -p "$pg_port" -U "$pg_user" bench
db_url="postgresql://$pg_user@127.0.0.1:$pg_port/bench"
export SSHDESK_DB_PASSWORD
SSHDESK_DB_PASSWORD=$(cat "$work/pg/password")

start_instance() {
    local name=$1 port
    local extra=()
    [ -n "$SERVER_THREADS" ] && extra=(--threads "$SERVER_THREADS")
    "$SERVER_BIN" --listen 127.0.0.1 --port 0 --db "$db_url" --outbox "$work/$name-outbox" \
        --key-file "$work/server.key" "${extra[@]}" >"$work/$name.log" 2>&1 &
    echo $! >>"$work/instances"
    for _ in $(seq 1 200); do
        port=$(sed -n 's|^listening on http://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$work/$name.log")
        [ -n "$port" ] && break
        sleep 0.05
    done
    [ -n "$port" ] || { echo "instance $name did not start:" >&2; cat "$work/$name.log" >&2; exit 1; }
    echo "$port"
}
# The first instance makes the key file; the second reads the same one.
port_a=$(start_instance a)
port_b=$(start_instance b)
base="http://127.0.0.1:$port_a"

answer=$(curl -sf -X POST "$base/usuarios" -H 'Content-Type: application/json' \
    -d '{"nombre":"Bench","correo":"bench@example.com","password":"Bench-Password-1!"}')
token=$(sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p' <<<"$answer")
user_id=$(sed -n 's/^{"usuario":{[^}]*"_id":"\([0-9a-f]*\)".*/\1/p' <<<"$answer")
[ -n "$token" ] && [ -n "$user_id" ] || { echo "registration failed: $answer" >&2; exit 1; }
for i in $(seq 1 "$HOSTS"); do
    curl -sf -o /dev/null -X POST "$base/host" -H 'Content-Type: application/json' -H "x-token: $token" \
        -d "{\"nombre\":\"server-$i\",\"usuario\":\"deploy\",\"owner\":\"$user_id\",\"direccionip\":\"192.0.2.$i\",\"port\":22,\"password\":\"password-$i\",\"img\":\"assets/icons/server.svg\"}"
done

# --- nginx: one instance, both instances, and the static answer --------------------------------
mkdir -p "$work/nginx/www" "$work/nginx/tmp"
curl -sf -H "x-token: $token" "$base/host/listar/$user_id" >"$work/nginx/www/hosts.json"
chmod 755 "$work" "$work/nginx" "$work/nginx/www"
chmod 644 "$work/nginx/www/hosts.json"
one_port=$(free_port)
two_port=$(free_port)
static_port=$(free_port)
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
    upstream one { server 127.0.0.1:$port_a; keepalive 64; }
    upstream two { server 127.0.0.1:$port_a; server 127.0.0.1:$port_b; keepalive 64; }
    server {
        listen 127.0.0.1:$one_port;
        location / { proxy_pass http://one; proxy_http_version 1.1; proxy_set_header Connection ""; }
    }
    server {
        listen 127.0.0.1:$two_port;
        location / { proxy_pass http://two; proxy_http_version 1.1; proxy_set_header Connection ""; }
    }
    server {
        listen 127.0.0.1:$static_port;
        root $work/nginx/www;
    }
}
CONF
nginx -e "$work/nginx/error.log" -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
for _ in $(seq 1 100); do
    curl -sf -o /dev/null "http://127.0.0.1:$static_port/hosts.json" && break
    sleep 0.05
done
for port in "$one_port" "$two_port"; do
    cmp -s "$work/nginx/www/hosts.json" <(curl -sf -H "x-token: $token" "http://127.0.0.1:$port/host/listar/$user_id") ||
        { echo "the answer through nginx (port $port) differs from the server's" >&2; exit 1; }
done

# --- wrk ---------------------------------------------------------------------------------------
to_ms() {
    awk -v v="$1" 'BEGIN {
        n = v + 0; u = v; sub(/^[0-9.]+/, "", u);
        if (u == "us") n /= 1000; else if (u == "s") n *= 1000; else if (u == "m") n *= 60000;
        printf "%.2f", n }'
}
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

path="/host/listar/$user_id"
for port in "$one_port" "$two_port"; do
    wrk -t1 -c4 -d1s -H "x-token: $token" "http://127.0.0.1:$port$path" >/dev/null
done
wrk -t1 -c4 -d1s "http://127.0.0.1:$static_port/hosts.json" >/dev/null

read -r one_rps one_p99 < <(measure -H "x-token: $token" "http://127.0.0.1:$one_port$path")
read -r two_rps two_p99 < <(measure -H "x-token: $token" "http://127.0.0.1:$two_port$path")
read -r static_rps static_p99 < <(measure "http://127.0.0.1:$static_port/hosts.json")

bytes=$(stat -c %s "$work/nginx/www/hosts.json")
echo
echo "GET /host/listar/<id> with $HOSTS hosts ($bytes-byte answer) through nginx, PostgreSQL 15 store;"
echo "wrk -t$THREADS -c$CONNECTIONS -d$DURATION on $(nproc) cores (wrk, nginx, PostgreSQL and the instances share them)"
printf "%-40s %14s %12s\n" "target" "requests/s" "p99 (ms)"
printf "%-40s %14.0f %12.2f\n" "nginx -> 1 instance (PostgreSQL)" "$one_rps" "$one_p99"
printf "%-40s %14.0f %12.2f\n" "nginx -> 2 instances (PostgreSQL)" "$two_rps" "$two_p99"
printf "%-40s %14.0f %12.2f\n" "nginx static file (ceiling)" "$static_rps" "$static_p99"
awk -v a="$one_rps" -v b="$two_rps" -v c="$static_rps" 'BEGIN {
    printf "%-40s %13.2fx\n", "2 instances / 1 instance", b / a;
    printf "%-40s %13.2fx\n", "2 instances / nginx static", b / c }'
