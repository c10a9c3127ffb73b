#!/usr/bin/env bash
# Load benchmark of the reference backend on loopback.
#
#   bench/server/server_load.sh [path/to/sshdesk-server]
#
# Starts the server on a free port with a throw-away database, registers an account, saves HOSTS
# hosts, then runs wrk against GET /host/listar/<id> (the token check, an SQLite read that also
# gives the account's count of host changes, then the answer kept since that count; only the
# first listing after a change reads and opens every host password and writes the JSON). The same wrk runs against nginx serving that exact answer as a
# static file, which is the ceiling for this machine. The two take turns, ROUNDS times each, and
# the medians are compared with the targets (at least 0.6 of nginx's requests/s, a p99 at most
# twice nginx's); then the same over TLS, a second server on the same database and nginx with the
# same certificate (made for the run). Then sign-in (Argon2id, slow on purpose: one at a time and under load) and
# host creation (one durable write each), and, on a second server, the time of one normal request
# while SLOW sockets hold half a request each.
#
# Environment: DURATION (default 10s), CONNECTIONS (32), THREADS (2), HOSTS (20), ROUNDS (3),
# SIGNIN_DURATION (10s), WRITE_DURATION (5s), SLOW (200), SERVER_ARGS (more server flags).
set -euo pipefail

SERVER_BIN=${1:-${SSHDESK_SERVER_BIN:-build/server/sshdesk-server}}
DURATION=${DURATION:-10s}
CONNECTIONS=${CONNECTIONS:-32}
THREADS=${THREADS:-2}
HOSTS=${HOSTS:-20}
SLOW=${SLOW:-200}
ROUNDS=${ROUNDS:-3}
SIGNIN_DURATION=${SIGNIN_DURATION:-10s}
WRITE_DURATION=${WRITE_DURATION:-5s}
read -r -a server_args <<<"${SERVER_ARGS:-}"

for tool in wrk nginx curl openssl; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done
[ -x "$SERVER_BIN" ] || { echo "no server binary at $SERVER_BIN" >&2; exit 1; }

work=$(mktemp -d /tmp/sshdesk-bench.XXXXXX)
server_pid=""
nginx_pid=""
slow_pid=""
tls_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
    [ -n "$tls_pid" ] && kill -TERM "$tls_pid" 2>/dev/null && wait "$tls_pid" 2>/dev/null || true
    [ -n "$slow_pid" ] && kill -TERM "$slow_pid" 2>/dev/null && wait "$slow_pid" 2>/dev/null || true
    [ -n "$nginx_pid" ] && kill -QUIT "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The first free port from $1 (default 18700) on.
free_port() {
    local port
    for port in $(seq "${1:-18700}" 18999); do
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
    done
    echo "no free port" >&2
    exit 1
}

# --- the server --------------------------------------------------------------------------------
# The creation runs below make as many hosts as the server can in their time: no cap on them.
"$SERVER_BIN" --listen 127.0.0.1 --port 0 --db "$work/server.db" --outbox "$work/outbox" \
    --key-file "$work/server.key" --max-hosts-per-account 10000000 "${server_args[@]}" >"$work/server.log" 2>&1 &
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
nginx_tls_port=$(free_port $((nginx_port + 1)))
# One certificate for both TLS servers, so both do the same handshake and the same cipher.
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$work/tls.key" -out "$work/tls.pem" 2>/dev/null
chmod 644 "$work/tls.key" "$work/tls.pem"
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
    server {
        listen 127.0.0.1:$nginx_tls_port ssl;
        ssl_certificate $work/tls.pem;
        ssl_certificate_key $work/tls.key;
        ssl_protocols TLSv1.2 TLSv1.3;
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
# Prints "requests_per_second p50_ms p99_ms mean_ms failed_answers answered_per_second" for one run.
measure() {
    local output rps p50 p99 mean failed answered
    output=$(wrk --latency "$@")
    rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$output")
    p50=$(awk '$1 == "50%" {print $2}' <<<"$output")
    p99=$(awk '$1 == "99%" {print $2}' <<<"$output")
    mean=$(awk '$1 == "Latency" && $2 != "Distribution" {print $2}' <<<"$output")
    failed=$(awk '/Non-2xx or 3xx responses:/ {print $5}' <<<"$output")
    # Successful answers per second: "N requests in 5.00s" less the failed ones.
    answered=$(awk -v f="${failed:-0}" '/ requests in / { t = $4; sub(/s,?$/, "", t); printf "%.2f", ($1 - f) / t }' \
        <<<"$output")
    echo "$rps $(to_ms "$p50") $(to_ms "$p99") $(to_ms "$mean") ${failed:-0} $answered"
}
# The same, but a failed answer ends the benchmark: these routes must not refuse anything.
measure_ok() {
    local figures
    figures=$(measure "$@")
    if [ "$(awk '{print $5}' <<<"$figures")" != 0 ]; then
        echo "wrk saw failed answers from: $*" >&2
        exit 1
    fi
    echo "$figures"
}
to_ms() {
    awk -v v="$1" 'BEGIN {
        n = v + 0; u = v; sub(/^[0-9.]+/, "", u);
        if (u == "us") n /= 1000; else if (u == "s") n *= 1000; else if (u == "m") n *= 60000;
        printf "%.2f", n }'
}
median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# "name requests/s p50 p99" as one table row.
row() {
    printf "%-44s %12.0f %10.2f %10.2f\n" "$1" "$2" "$3" "$4"
}
table_head() {
    printf "%-44s %12s %10s %10s\n" "" "requests/s" "p50 (ms)" "p99 (ms)"
}

list_url="$base/host/listar/$user_id"
static_url="http://127.0.0.1:$nginx_port/hosts.json"
load=(-t"$THREADS" -c"$CONNECTIONS" -d"$DURATION")
bytes=$(stat -c %s "$work/nginx/www/hosts.json")

# The server's list and nginx's file, taking turns ROUNDS times, and the medians against the targets.
compare() {
    local name=$1 server_url=$2 nginx_url=$3 round figures rps p50 p99
    # Short warm-up of both, so neither pays for first-touch costs in the measured runs.
    wrk -t1 -c4 -d1s -H "x-token: $token" "$server_url" >/dev/null
    wrk -t1 -c4 -d1s "$nginx_url" >/dev/null
    echo
    echo "$name: GET /host/listar/<id> with $HOSTS hosts ($bytes-byte answer), wrk -t$THREADS -c$CONNECTIONS" \
        "-d$DURATION, $ROUNDS rounds taking turns; $(nproc) cores, $(uname -r)"
    table_head
    : >"$work/server.runs"
    : >"$work/nginx.runs"
    for round in $(seq 1 "$ROUNDS"); do
        figures=$(measure_ok "${load[@]}" -H "x-token: $token" "$server_url")
        read -r rps p50 p99 _ _ <<<"$figures"
        echo "$rps $p50 $p99" >>"$work/server.runs"
        row "  round $round: sshdesk-server" "$rps" "$p50" "$p99"
        figures=$(measure_ok "${load[@]}" "$nginx_url")
        read -r rps p50 p99 _ _ <<<"$figures"
        echo "$rps $p50 $p99" >>"$work/nginx.runs"
        row "  round $round: nginx static file" "$rps" "$p50" "$p99"
    done
    local server_rps server_p50 server_p99 nginx_rps nginx_p50 nginx_p99
    server_rps=$(column_median 1 "$work/server.runs")
    server_p50=$(column_median 2 "$work/server.runs")
    server_p99=$(column_median 3 "$work/server.runs")
    nginx_rps=$(column_median 1 "$work/nginx.runs")
    nginx_p50=$(column_median 2 "$work/nginx.runs")
    nginx_p99=$(column_median 3 "$work/nginx.runs")
    row "sshdesk-server (median)" "$server_rps" "$server_p50" "$server_p99"
    row "nginx static file (median, the ceiling)" "$nginx_rps" "$nginx_p50" "$nginx_p99"
    awk -v a="$server_rps" -v b="$nginx_rps" -v c="$server_p99" -v d="$nginx_p99" 'BEGIN {
        r = a / b; l = (d > 0 ? c / d : 0);
        printf "%-44s %11.2fx %10s %9.2fx\n", "server / nginx", r, "", l;
        printf "%-44s %11s %10s %10s\n", "target", ">= 0.60x", "", "<= 2.00x";
        printf "%-44s %12s %10s %10s\n", "", (r >= 0.6 ? "met" : "NOT MET"), "", (l <= 2 ? "met" : "NOT MET") }'
}
column_median() { awk -v c="$1" '{print $c}' "$2" | median; }

compare "Plain HTTP" "$list_url" "$static_url"

# --- the same over TLS -------------------------------------------------------------------------
"$SERVER_BIN" --listen 127.0.0.1 --port 0 --db "$work/server.db" --outbox "$work/outbox" \
    --key-file "$work/server.key" --tls-cert "$work/tls.pem" --tls-key "$work/tls.key" "${server_args[@]}" \
    >"$work/tls.log" 2>&1 &
tls_pid=$!
tls_port=""
for _ in $(seq 1 200); do
    tls_port=$(sed -n 's|^listening on https://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$work/tls.log")
    [ -n "$tls_port" ] && break
    sleep 0.05
done
[ -n "$tls_port" ] || { echo "TLS server did not start:" >&2; cat "$work/tls.log" >&2; exit 1; }
for _ in $(seq 1 100); do
    curl -skf -o /dev/null "https://127.0.0.1:$nginx_tls_port/hosts.json" && break
    sleep 0.05
done
cmp -s <(curl -skf "https://127.0.0.1:$nginx_tls_port/hosts.json") \
    <(curl -skf -H "x-token: $token" "https://127.0.0.1:$tls_port/host/listar/$user_id") ||
    { echo "nginx and the server do not answer the same body over TLS" >&2; exit 1; }
compare "TLS" "https://127.0.0.1:$tls_port/host/listar/$user_id" "https://127.0.0.1:$nginx_tls_port/hosts.json"
kill -TERM "$tls_pid" 2>/dev/null && wait "$tls_pid" 2>/dev/null || true
tls_pid=""

# --- sign-in --------------------------------------------------------------------------------------
# Argon2id with libsodium's interactive limits (64 MiB, several passes) on every sign-in: slow on
# purpose, and the server runs only a few at once, answering 503 to those that wait too long.
cat >"$work/signin.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"correo":"bench@example.com","password":"Bench-Password-1!"}'
LUA
echo
echo "POST /auth/login (Argon2id), wrk -d$SIGNIN_DURATION"
printf "%-44s %12s %10s %10s %10s\n" "" "sign-ins/s" "mean (ms)" "p99 (ms)" "refused"
signin_row() {
    printf "%-44s %12.2f %10.0f %10.0f %10s\n" "$1" "$2" "$3" "$4" "$5"
}
read -r _ _ p99 mean failed answered < <(measure --timeout 30s -t1 -c1 -d"$SIGNIN_DURATION" -s "$work/signin.lua" "$base/auth/login")
signin_row "  one at a time" "$answered" "$mean" "$p99" "$failed"
# A sign-in that wrk gave up on at the end of a run still holds its turn at the hasher for a
# moment: let it end, or the next run starts with refusals that belong to this one.
settle() { sleep 3; }
settle
read -r _ _ p99 mean failed answered < <(measure --timeout 30s -t"$THREADS" -c"$(nproc)" -d"$SIGNIN_DURATION" \
    -s "$work/signin.lua" "$base/auth/login")
signin_row "  $(nproc) at once" "$answered" "$mean" "$p99" "$failed"
settle
read -r _ _ p99 mean failed answered < <(measure --timeout 30s -t"$THREADS" -c"$CONNECTIONS" -d"$SIGNIN_DURATION" \
    -s "$work/signin.lua" "$base/auth/login")
signin_row "  $CONNECTIONS at once (all answers; refusals are 503)" "$answered" "$mean" "$p99" "$failed"

settle

# --- creating hosts -------------------------------------------------------------------------------
# A second account, so the list measured above keeps its size. Each creation seals the password
# and commits one row with a full sync.
answer=$(curl -sf -X POST "$base/usuarios" -H 'Content-Type: application/json' \
    -d '{"nombre":"Writer","correo":"writer@example.com","password":"Bench-Password-1!"}')
writer_token=$(sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p' <<<"$answer")
writer_id=$(sed -n 's/^{"usuario":{[^}]*"_id":"\([0-9a-f]*\)".*/\1/p' <<<"$answer")
[ -n "$writer_token" ] && [ -n "$writer_id" ] || { echo "second registration failed: $answer" >&2; exit 1; }
cat >"$work/create.lua" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.headers["x-token"] = "$writer_token"
wrk.body = '{"nombre":"bench","usuario":"deploy","owner":"$writer_id","direccionip":"192.0.2.1","port":22,"password":"secret","img":"assets/icons/server.svg"}'
LUA
echo
echo "POST /host (create), wrk -d$WRITE_DURATION"
table_head
figures=$(measure_ok -t1 -c1 -d"$WRITE_DURATION" -s "$work/create.lua" "$base/host")
read -r rps p50 p99 _ _ <<<"$figures"
row "  one at a time" "$rps" "$p50" "$p99"
figures=$(measure_ok -t"$THREADS" -c"$CONNECTIONS" -d"$WRITE_DURATION" -s "$work/create.lua" "$base/host")
read -r rps p50 p99 _ _ <<<"$figures"
row "  $CONNECTIONS at once" "$rps" "$p50" "$p99"

# --- slow clients ------------------------------------------------------------------------------
# All from this one address, so the second server lets that many connections in from it: every
# slow socket is accepted and held, and the normal request still has to get through.
"$SERVER_BIN" --listen 127.0.0.1 --port 0 --db "$work/slow.db" --outbox "$work/slow-outbox" \
    --key-file "$work/slow.key" --max-connections-per-address $((SLOW + 16)) "${server_args[@]}" >"$work/slow.log" 2>&1 &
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
