#pragma once

#include <QLoggingCategory>

// Diagnostics of the SSH layer. They name hosts, users, paths and sizes; never a password.
Q_DECLARE_LOGGING_CATEGORY(lcSsh)
// libssh's own messages, forwarded. Their amount follows SSHDESK_LIBSSH_VERBOSITY (0 to 4,
// libssh's levels; 0 when unset).
Q_DECLARE_LOGGING_CATEGORY(lcLibssh)

class SshLog {
public:
    // libssh keeps its log callback per thread: each worker thread calls this once.
    static void installForThisThread();
    static int libsshVerbosity();
};
