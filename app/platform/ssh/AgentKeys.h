#pragma once

#include "platform/ssh/SshHandles.h"

#include <QString>

#include <vector>

// The public keys a running ssh-agent holds, in the agent's order. libssh 0.10 offers them itself
// (ssh_userauth_agent) but keeps the list to itself; the sign-in needs it to say how many keys
// the agent offered and to leave out a key file whose key the agent has offered already (each
// key once: servers count attempts).
class AgentKeys {
public:
    // Asks the agent listening on socketPath (the identities request of the agent protocol).
    // On failure the list is empty and *problem says why.
    static std::vector<KeyPtr> list(const QString& socketPath, QString* problem);
    // socketPath, or $SSH_AUTH_SOCK when that is empty; empty when there is neither.
    static QString socketFor(const QString& socketPath);
};
