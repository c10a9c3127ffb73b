#!/usr/bin/env bash
# The tests whose code runs on several threads, built and run with ThreadSanitizer in a build
# folder of their own (CMake option SSHDESK_TSAN; AddressSanitizer cannot share a build with it).
# scripts/test.sh calls this after the main suite; arguments go to ctest, as there.
#
# On the client side that is one SshWorker thread per connection (shell, SFTP, transfers between
# servers, closing while they run, servers frozen, killed or cut off under them); on the server
# side the network threads, the workers and the password hasher's turns, reached over HTTP by the
# server tests (the backend they start is this build's, so a race in it is reported too). Every process of the run writes its reports into
# <build>/tsan-reports/: a test fails at its first race, and the run fails if any process, a
# backend included, reported one. tests/tsan.supp says which toolkit internals are not reported.
set -euo pipefail
cd "$(dirname "$0")/.."
TSAN_DIR=${TSAN_DIR:-build-tsan}
TESTS=(
    tst_ssh_connection tst_sftp tst_ssh_keysetup tst_ssh_shellstreams
    tst_terminal_session tst_session_manager tst_terminal_view_ssh
    tst_sftp_browser tst_sftp_transfers tst_sftp_keys tst_sftp_quit
    tst_faults_sshd tst_faults_deadlink
    tst_server_accounts tst_server_hosts tst_server_admin tst_server_input tst_server_process
    tst_server_guessing tst_server_sessions tst_server_parts tst_server_transport tst_server_frontend
    tst_server_limits tst_server_outage tst_server_rules tst_server_vault
    tst_scale_instances
)
cmake -S . -B "$TSAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSSHDESK_WERROR=ON -DSSHDESK_TSAN=ON \
    -DSSHDESK_BUILD_BENCH=OFF >/dev/null
# A listed test this tree does not build stops the step: a renamed test must be renamed here too.
mapfile -t known < <(cmake --build "$TSAN_DIR" --target help | sed -n 's/^\([A-Za-z0-9_]*\): .*/\1/p')
for test in "${TESTS[@]}"; do
    if ! printf '%s\n' "${known[@]}" | grep -qx "$test"; then
        echo "test-tsan: no target $test in this tree; rename or remove it in TESTS" >&2
        exit 1
    fi
done
cmake --build "$TSAN_DIR" --target "${TESTS[@]}" -j"$(nproc)"

reports="$PWD/$TSAN_DIR/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
# die_after_fork=0: QProcess forks a test's servers from a process that already has threads; the
# child only execs, which is safe, but ThreadSanitizer would stop it by default.
# ignore_noninstrumented_modules=1: malloc, free and memcpy called from inside the toolkit and
# the system libraries are not reported (their own synchronisation is invisible); our code's
# accesses still are.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:die_after_fork=0:ignore_noninstrumented_modules=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp:log_path=$reports/report}
status=0
# The server tests run on SQLite and, as `<name>_pg`, on PostgreSQL (its connection pool is shared
# by the request threads).
ctest --test-dir "$TSAN_DIR" --output-on-failure --timeout 900 -R "^($(IFS='|' && echo "${TESTS[*]}"))(_pg)?\$" "$@" ||
    status=$?
if compgen -G "$reports/report.*" >/dev/null; then
    echo "ThreadSanitizer reports (one file per process):" >&2
    for report in "$reports"/report.*; do
        echo "--- $report" >&2
        cat "$report" >&2
    done
    status=1
fi
exit $status
