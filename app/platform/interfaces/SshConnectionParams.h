#pragma once

#include "platform/interfaces/AuthPrompt.h"
#include "platform/interfaces/HostKeyPrompt.h"
#include "platform/interfaces/SshAuthConfig.h"

#include <memory>
#include <QString>
#include <vector>

// Everything needed to open one SSH connection. Plain data: it is copied to the connection's
// worker thread. The password is only ever handed to libssh; it is never logged.
struct SshConnectionParams {
    QString host;
    quint16 port = 22;
    QString user;
    QString password;
    // OpenSSH-format file of accepted host keys; created owner-only when missing.
    QString knownHostsPath = defaultKnownHostsPath();
    // Asked about keys not seen before; without one, such keys are refused.
    std::shared_ptr<HostKeyPrompt> hostKeyPrompt;
    // Which methods sign in, and with which key; the default is the password alone.
    SshAuthConfig auth;
    // Asks for key passphrases and keyboard-interactive answers; without one, a method that
    // needs to ask is skipped.
    std::shared_ptr<AuthPrompt> authPrompt;
    // How often the keep-alive request goes out once authenticated.
    int keepAliveIntervalMs = 10000;
    // Keep-alives in a row that may go by with nothing at all heard from the server; one more
    // interval of silence after that and the link counts as dead (0: never). A peer that vanished
    // without closing its TCP connection is noticed after at most interval x (count + 1).
    int keepAliveCountMax = 3;
    // Jump hosts, in order: each signs in with its own methods and host-key check, and the next
    // (the last: this host) is reached through a direct-tcpip channel of the one before.
    std::vector<SshConnectionParams> jumps;

    // <application data folder>/known_hosts
    static QString defaultKnownHostsPath();
};
