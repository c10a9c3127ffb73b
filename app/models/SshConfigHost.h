#pragma once

#include <QString>

// One concrete `Host` alias of an OpenSSH client configuration and what ssh would use for it.
// Empty texts mean the configuration names nothing for that keyword.
struct SshConfigHost {
    QString alias;
    QString hostName;
    QString user;
    int port = 22;
    // The first IdentityFile that applies, with `~` and the tokens expanded.
    QString identityFile;
    // As written (hops separated by commas); "none" and an earlier ProxyCommand give empty.
    QString proxyJump;

    bool operator==(const SshConfigHost& other) const = default;
};
