#!/usr/bin/env bash
# The packages as a user gets them: built with CPack from a plain build (no sanitizers, prefix
# /usr, stripped), their file lists and control data checked, the desktop entry and metainfo
# validated, lintian without errors, then both programs run from an unpacked copy:
# the server on loopback answers a registration, the client (offscreen) reaches its dashboard
# against that server through the --api-url option.
#
# Nothing is installed on the machine: the packages are unpacked with dpkg -x into a folder
# under WORK, and every process started here is stopped on the way out.
#
# usage: check-packages.sh SOURCE_DIR WORK_DIR
#        SSHDESK_PACKAGING_BUILD=DIR uses that plain build folder (configured for /usr) instead of
#        building one under WORK_DIR.
set -euo pipefail

src=$(cd "$1" && pwd)
work=$2
build=$work/build
root=$work/root
run=$work/run
mkdir -p "$work"
work=$(cd "$work" && pwd)
build=$work/build root=$work/root run=$work/run

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
step() { echo "--- $*"; }

pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$root" "$run"
}
trap cleanup EXIT

for tool in cmake cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli lintian curl; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done

# --- build and package -------------------------------------------------------------------
# A folder of its own: the suite's build carries the sanitizers and a /usr/local prefix, neither
# of which belongs in a package (CPack strips the debug information). The folder stays between
# runs, so a second run only rebuilds what changed.
if [ -n "${SSHDESK_PACKAGING_BUILD:-}" ]; then
    # A plain build folder of the developer's, already configured for /usr: no second build.
    build=$(cd "$SSHDESK_PACKAGING_BUILD" && pwd)
    grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' "$build/CMakeCache.txt" ||
        { echo "$build is not configured with -DCMAKE_INSTALL_PREFIX=/usr" >&2; exit 1; }
    grep -q '^SSHDESK_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" &&
        { echo "$build is a sanitizer build; packages are made from a plain one" >&2; exit 1; }
elif [ ! -f "$build/build.ninja" ]; then
    # Debian's hardening flags (fortified functions, stack protector, read-only relocations bound
    # at start), as a Debian package build would give them. Read on the first configure only.
    (cd "$src" && export DEB_BUILD_MAINT_OPTIONS=hardening=+all &&
        CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
            LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
            cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
            -DSSHDESK_BUILD_TESTS=OFF -DSSHDESK_BUILD_BENCH=OFF -DSSHDESK_SANITIZE=OFF >/dev/null)
fi
step "building the packages in $build"
cmake --build "$build" -j"$(nproc)" --target sshdesk sshdesk-server
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB >/dev/null)
client_deb=$(ls "$build"/packages/sshdesk_*.deb)
server_deb=$(ls "$build"/packages/sshdesk-server_*.deb)
echo "$client_deb"
echo "$server_deb"

# --- what each package holds ---------------------------------------------------------------
app_id=org.sshdesk.SshDesk
# shellcheck disable=SC2034 # read through ${!expected_var} below
expected_client="./usr/bin/sshdesk
./usr/share/applications/$app_id.desktop
./usr/share/doc/sshdesk/changelog.Debian.gz
./usr/share/doc/sshdesk/copyright
./usr/share/icons/hicolor/128x128/apps/$app_id.png
./usr/share/icons/hicolor/16x16/apps/$app_id.png
./usr/share/icons/hicolor/24x24/apps/$app_id.png
./usr/share/icons/hicolor/256x256/apps/$app_id.png
./usr/share/icons/hicolor/32x32/apps/$app_id.png
./usr/share/icons/hicolor/48x48/apps/$app_id.png
./usr/share/icons/hicolor/64x64/apps/$app_id.png
./usr/share/icons/hicolor/scalable/apps/$app_id.svg
./usr/share/man/man1/sshdesk.1.gz
./usr/share/metainfo/$app_id.metainfo.xml"
# shellcheck disable=SC2034
expected_server="./etc/sshdesk-server/sshdesk-server.conf
./lib/systemd/system/sshdesk-server.service
./usr/bin/sshdesk-server
./usr/share/doc/sshdesk-server/changelog.Debian.gz
./usr/share/doc/sshdesk-server/copyright
./usr/share/man/man1/sshdesk-server.1.gz"

# Regular files only, sorted: folders come and go with the files.
files_of() { dpkg-deb --fsys-tarfile "$1" | tar -tvf - | awk '$1 ~ /^-/ {print $NF}' | sort; }
for pair in "client:$client_deb" "server:$server_deb"; do
    name=${pair%%:*} deb=${pair#*:}
    step "contents of $(basename "$deb")"
    dpkg-deb -c "$deb"
    expected_var=expected_$name
    if ! diff <(echo "${!expected_var}" | sort) <(files_of "$deb"); then
        fail "$name package: files differ from the expected list (< expected, > packaged)"
    fi
done

# Permissions and owners that matter: programs executable, everything owned by root (postinst
# gives the configuration to the service's group and takes it from everybody else).
perm_of() { dpkg-deb --fsys-tarfile "$1" | tar -tvf - | awk -v f="$2" '$NF == f {print $1, $2}'; }
[ "$(perm_of "$client_deb" ./usr/bin/sshdesk)" = "-rwxr-xr-x root/root" ] || fail "client binary mode: $(perm_of "$client_deb" ./usr/bin/sshdesk)"
[ "$(perm_of "$server_deb" ./usr/bin/sshdesk-server)" = "-rwxr-xr-x root/root" ] || fail "server binary mode"
[ "$(perm_of "$server_deb" ./etc/sshdesk-server/sshdesk-server.conf)" = "-rw-r--r-- root/root" ] ||
    fail "server configuration mode: $(perm_of "$server_deb" ./etc/sshdesk-server/sshdesk-server.conf)"

step "control data"
field() { dpkg-deb -f "$1" "$2"; }
dpkg-deb -I "$client_deb"
dpkg-deb -I "$server_deb"
[ "$(field "$client_deb" Package)" = sshdesk ] || fail "client package name"
[ "$(field "$server_deb" Package)" = sshdesk-server ] || fail "server package name"
# Computed from the binaries (shlibdeps) plus what is loaded without linking.
for dep in libqt6widgets6 libqt6network6 libssh-4 libvterm0 libqt6keychain1 qt6-qpa-plugins; do
    field "$client_deb" Depends | grep -q "\b$dep\b" || fail "client Depends lacks $dep: $(field "$client_deb" Depends)"
done
for dep in libsqlite3-0 libsodium23 libcurl4 adduser; do
    field "$server_deb" Depends | grep -q "\b$dep\b" || fail "server Depends lacks $dep: $(field "$server_deb" Depends)"
done
field "$server_deb" Depends | grep -q "libqt6" && fail "server depends on Qt: $(field "$server_deb" Depends)"
control=$run/control
mkdir -p "$control"
dpkg-deb -e "$server_deb" "$control"
[ "$(cat "$control/conffiles")" = /etc/sshdesk-server/sshdesk-server.conf ] || fail "conffiles: $(cat "$control/conffiles")"
for script in postinst prerm postrm; do
    [ -x "$control/$script" ] || fail "$script missing or not executable"
    sh -n "$control/$script" || fail "$script: syntax"
done
grep -q "adduser --system" "$control/postinst" || fail "postinst does not create the system user"
grep -q 'chmod 0640 "$conf"' "$control/postinst" || fail "postinst does not close the configuration file"

# --- the unpacked files ----------------------------------------------------------------------
step "unpacking into $root"
rm -rf "$root"
mkdir -p "$root"
dpkg -x "$client_deb" "$root"
dpkg -x "$server_deb" "$root"

step "desktop entry and metainfo"
desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -qx "Exec=sshdesk" "$desktop" || fail "desktop entry does not start sshdesk"
grep -qx "Icon=$app_id" "$desktop" || fail "desktop entry icon name"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "metainfo launchable"
grep -q "<release version=\"$(field "$client_deb" Version | cut -d- -f1)\"" "$metainfo" ||
    fail "metainfo release is not the package's version"

step "service unit"
unit=$root/lib/systemd/system/sshdesk-server.service
cat "$unit"
for line in "User=sshdesk" "Group=sshdesk" "NoNewPrivileges=yes" "ProtectSystem=strict" "ProtectHome=yes" \
    "PrivateTmp=yes" "StateDirectory=sshdesk-server" "ReadWritePaths=/var/lib/sshdesk-server" \
    "EnvironmentFile=/etc/sshdesk-server/sshdesk-server.conf" \
    'ExecStart=/usr/bin/sshdesk-server $SSHDESK_SERVER_ARGS' "WantedBy=multi-user.target"; do
    grep -qxF "$line" "$unit" || fail "unit lacks: $line"
done
if command -v systemd-analyze >/dev/null; then
    # Checks the directives' names and values; the program it starts is the unpacked one (its
    # manual page is in the package, not on this machine).
    sed "s#^ExecStart=/usr/bin/#ExecStart=$root/usr/bin/#; s#^EnvironmentFile=#EnvironmentFile=-#" "$unit" \
        >"$run/sshdesk-server.service"
    # It ends with 0 even on a directive it ignores, so any remark counts.
    if ! out=$(systemd-analyze verify --man=no "$run/sshdesk-server.service" 2>&1) || [ -n "$out" ]; then
        echo "$out"
        fail "systemd-analyze verify"
    else
        echo "systemd-analyze verify: no remarks"
    fi
fi

step "lintian"
lintian_out=$run/lintian.txt
lintian --allow-root --tag-display-limit 0 "$client_deb" "$server_deb" >"$lintian_out" 2>&1 || true
cat "$lintian_out"
grep -q '^E: ' "$lintian_out" && fail "lintian reports errors"

# --- the installed server answers --------------------------------------------------------------
step "starting the unpacked server on loopback"
conf=$root/etc/sshdesk-server/sshdesk-server.conf
# The service's flags as the configuration file gives them, then a free port and a data folder of
# this test on top (a later flag wins).
# shellcheck disable=SC1090
args=$(set -a && . "$conf" && echo "$SSHDESK_SERVER_ARGS")
[ -n "$args" ] || fail "configuration file gives no SSHDESK_SERVER_ARGS"
data=$run/data
mkdir -p "$data"
server_log=$run/server.log
# shellcheck disable=SC2086 # the flags are words, as systemd splits them
"$root/usr/bin/sshdesk-server" $args --listen 127.0.0.1 --port 0 --db "$data/server.db" >"$server_log" 2>&1 &
pids+=($!)
server_pid=$!
port=
for _ in $(seq 1 300); do
    port=$(sed -n 's#^listening on http://127.0.0.1:\([0-9]*\)$#\1#p' "$server_log")
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$port" ]; then
    cat "$server_log"
    fail "the server did not start"
    exit 1
fi
base=http://127.0.0.1:$port
answer=$run/register.json
status=$(curl -sS -o "$answer" -w '%{http_code}' -X POST "$base/usuarios" -H 'Content-Type: application/json' \
    -d '{"nombre":"Ana","correo":"ana@example.com","password":"Secreta#123"}')
[ "$status" = 201 ] || fail "registration answered $status: $(cat "$answer")"
token=$(sed -n 's/.*"token" *: *"\([^"]*\)".*/\1/p' "$answer")
[ -n "$token" ] || fail "no token in the registration answer: $(cat "$answer")"
[ "$(stat -c %a "$data/server.key")" = 600 ] || fail "server key not owner-only"
ls "$data"/outbox/*.eml >/dev/null 2>&1 || fail "no verification mail in the outbox"

# --- the installed client reaches its first page ----------------------------------------------------
step "starting the unpacked client offscreen against $base"
home=$run/home
mkdir -p "$home/config/sshdesk" "$home/runtime"
chmod 0700 "$home/runtime"
# A session from an earlier run (the token above, in the preference file), and a user
# configuration naming a dead address: the stored session is checked with the server given on
# the command line only if that wins over the file. The vault key that opens host passwords is
# never kept in a plain file, and there is no secret store here, so after the check the client
# asks for the password once: the sign-in page, after a successful check at that server.
printf '[General]\ntoken=%s\n' "$token" >"$home/config/sshdesk/preferences.ini"
printf 'API_URL=http://127.0.0.1:9\n' >"$home/config/sshdesk/sshdesk.env"
client_log=$run/client.log
env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_DIRS="$home/etc-xdg" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" QT_QPA_PLATFORM=offscreen \
    QT_LOGGING_RULES="sshdesk.window.info=true" LANG=C.UTF-8 \
    "$root/usr/bin/sshdesk" --api-url "$base" >"$client_log" 2>&1 &
pids+=($!)
client_pid=$!
shown=
for _ in $(seq 1 600); do
    shown=$(grep -m1 -oE 'page /[^ ]* in (DashboardLayout|AuthLayout)$' "$client_log" || true)
    [ -n "$shown" ] && break
    kill -0 "$client_pid" 2>/dev/null || break
    sleep 0.1
done
echo "client: ${shown:-nothing shown}"
case "$shown" in
"page "*" in AuthLayout") ;;
*)
    cat "$client_log"
    fail "the client did not reach its sign-in page"
    ;;
esac
grep -q 'GET /auth 200' "$server_log" || fail "the stored session was not checked at $base: $(cat "$server_log")"
kill "$client_pid" 2>/dev/null || true

step "client command line"
help=$("$root/usr/bin/sshdesk" --help 2>&1) || fail "--help did not end with 0"
grep -q -- "--api-url <url>" <<<"$help" || fail "--help does not list --api-url: $help"
version=$("$root/usr/bin/sshdesk" --version 2>&1) || fail "--version did not end with 0"
[ "$version" = "sshdesk $(field "$client_deb" Version | cut -d- -f1)" ] || fail "--version says: $version"
# A wrong option ends before any window (the display is only there for the window's toolkit).
status=0
wrong=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/sshdesk" --no-such-option 2>&1) || status=$?
[ "$status" = 2 ] || fail "a wrong option ended with $status: $wrong"
grep -q -- "--no-such-option" <<<"$wrong" || fail "a wrong option is not named: $wrong"
grep -q -- "--api-url <url>" <<<"$wrong" || fail "a wrong option does not show the usage: $wrong"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "packages checked"
