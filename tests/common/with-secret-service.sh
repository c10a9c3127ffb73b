#!/bin/sh
# Runs a command inside a private D-Bus session that has an unlocked GNOME keyring serving the
# Secret Service, with a throw-away HOME and XDG folders. Tests of the token store run through
# it, so they talk to a real secret store without a desktop session and leave nothing behind.
#
#   tests/common/with-secret-service.sh COMMAND [ARGS...]
#
# Inside, SSHDESK_SECRET_SERVICE=1 tells the command it runs with a reachable secret store and a
# disposable HOME (so it may write to the default folders and inspect every file there). The
# command's exit status is passed on. Set SSHDESK_KEEP_HOME=1 to keep the folder for a look.
#
# Register a test that needs it by hand instead of through sshdesk_test, e.g.
#   add_test(NAME my_test COMMAND ${CMAKE_SOURCE_DIR}/tests/common/with-secret-service.sh
#            $<TARGET_FILE:my_test>)
#   set_tests_properties(my_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
set -eu

if [ "$#" -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGS...]" >&2
    exit 2
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/sshdesk-secrets.XXXXXX")
[ "${SSHDESK_KEEP_HOME:-0}" = 1 ] && echo "with-secret-service: keeping $root" >&2
mkdir -p "$root/home" "$root/config" "$root/data" "$root/cache" "$root/run"
chmod 700 "$root/run"

export HOME="$root/home"
export XDG_CONFIG_HOME="$root/config"
export XDG_DATA_HOME="$root/data"
export XDG_CACHE_HOME="$root/cache"
export XDG_RUNTIME_DIR="$root/run"
export SSHDESK_SECRET_SERVICE=1
unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL

# A session bus of our own (its stderr only carries a harmless complaint about fd limits).
dbus-daemon --session --address="unix:path=$root/run/bus" --nofork --nopidfile 2>/dev/null &
bus=$!
export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/run/bus"
keyring=
stop() {
    [ -n "$keyring" ] && kill "$keyring" 2>/dev/null && wait "$keyring" 2>/dev/null
    kill "$bus" 2>/dev/null && wait "$bus" 2>/dev/null
    [ "${SSHDESK_KEEP_HOME:-0}" = 1 ] || rm -rf "$root"
}
trap stop EXIT
trap 'exit 130' INT TERM

wait_for() {
    tries=0
    until "$@" >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ]; then
            echo "with-secret-service: gave up waiting for: $*" >&2
            exit 1
        fi
        sleep 0.05
    done
}
wait_for test -S "$root/run/bus"

# The keyring password only unlocks this throw-away keyring; it never leaves the folder above.
printf %s "throwaway-keyring" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
has_secrets() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q true
}
wait_for has_secrets

status=0
"$@" || status=$?
exit "$status"
