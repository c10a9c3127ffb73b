/*
 * Routes libssh's messages into Qt logging categories, with the amount set by an environment
 * variable.
 */
#include "platform/ssh/SshLog.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

Q_LOGGING_CATEGORY(lcSsh, "sshdesk.ssh", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLibssh, "sshdesk.libssh")

namespace {

// libssh gives more severe messages lower numbers, so warnings and anything below them become Qt
// warnings.
void forward(int priority, const char* function, const char* buffer, void* /*userdata*/)
{
    if (priority <= SSH_LOG_WARN) {
        qCWarning(lcLibssh, "%s: %s", function, buffer);
    } else {
        qCDebug(lcLibssh, "%s: %s", function, buffer);
    }
}

} // namespace

void SshLog::installForThisThread()
{
    ssh_set_log_callback(forward);
    ssh_set_log_level(libsshVerbosity());
}

int SshLog::libsshVerbosity()
{
    bool ok = false;
    const int level = qEnvironmentVariableIntValue("SSHDESK_LIBSSH_VERBOSITY", &ok);
    // Unset or non-numeric gives 0; out-of-range values are clamped, so 9 becomes 4.
    return ok ? qBound(0, level, 4) : 0;
}
