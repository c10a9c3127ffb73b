#pragma once

#include <QString>

// The causes of a failed or lost connection in the user's language. The operating system and
// libssh word them in English ("Connection refused", "Socket error: disconnected"), and they reach
// the user inside the notices of the screens; the original wording goes to the log (lcSsh) only.
// A cause without a text of ours comes back as it was, so nothing is lost.
class SshReason {
public:
    // An errno of connect(2) or of the socket under a session.
    static QString fromErrno(int error);
    // A getaddrinfo(3) result other than 0.
    static QString fromResolver(int code);
    // The text of ssh_get_error(). Texts that are ours already pass unchanged.
    static QString fromLibssh(const QString& text);
};
