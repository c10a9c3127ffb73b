#pragma once

#include "platform/interfaces/HostKeyInfo.h"

#include <libssh/libssh.h>

#include <QString>

// The OpenSSH-format known_hosts file of the application, and the host-key check made after the
// key exchange and before the password is sent. Worker-thread only.
class KnownHostsFile {
public:
    enum class Verdict {
        Known,       // recorded before, same key
        Unknown,     // no key recorded for this host and port
        Changed,     // a different key of the same type is recorded
        TypeChanged, // only keys of another type are recorded
    };
    struct Result {
        Verdict verdict = Verdict::Unknown;
        HostKeyInfo info;
    };

    // Creates the file (mode 0600) and its folder (0700) when missing, and takes away group and
    // other access from an existing file: it decides whom we trust. Throws SshError.
    static void prepare(const QString& path);
    // Compares the key the server presented in this session with the file. Throws SshError.
    static Result check(ssh_session session, const QString& host, quint16 port, const QString& path);
    // Appends the session's server key to the file. Throws SshError.
    static void record(ssh_session session, const QString& path);
};
