#pragma once

#include <QString>

// How one connection signs in, beyond the user name and password of SshConnectionParams. Plain
// data, copied to the connection's worker thread. The defaults sign in with the password alone,
// as a host saved before keys existed always did.
//
// The methods are tried in OpenSSH's order, stopping at the first that succeeds: public key (the
// running agent's keys first, then `keyFile`, each key offered once), keyboard-interactive, then
// the password. A server that answers "partial success" gets the next method the host allows.
struct SshAuthConfig {
    bool publicKey = false;
    bool keyboardInteractive = false;
    bool password = true;

    // Within public key: offer the agent's keys first. The agent is reached at `agentSocket`, or
    // at $SSH_AUTH_SOCK when that is empty.
    bool useAgent = true;
    QString agentSocket;
    // A private key file on this machine (OpenSSH or PEM; ed25519, ECDSA, RSA). With
    // "<keyFile>-cert.pub" beside it, the key signs in as that certificate. Empty: no key file.
    QString keyFile;

    // The catalogue id of the host, so a prompt can find what this machine keeps for it (a
    // passphrase in the secret store). Empty for connections not made from a saved host.
    QString hostId;
};
