#pragma once

#include "platform/ssh/HostKeyPrompt.h"

#include <memory>
#include <QString>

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
    // How often the keep-alive request goes out once authenticated.
    int keepAliveIntervalMs = 10000;

    // <application data folder>/known_hosts
    static QString defaultKnownHostsPath();
};
