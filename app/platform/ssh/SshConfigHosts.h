#pragma once

#include "models/SshConfigHost.h"
#include "platform/ssh/SshConfigPaths.h"

#include <QList>

// The concrete hosts of a user's OpenSSH client configuration with what ssh would use for each.
// libssh's own parser resolves HostName, User and Port (first value wins, later `Host *` blocks
// fill the rest, Match criteria, %h in HostName), reading the configuration with its Includes put
// in place by SshConfigFile (libssh 0.10.6 follows only a file's first Include line). The list of
// aliases, the first IdentityFile and ProxyJump come from SshConfigFile, because libssh 0.10
// enumerates no aliases, gives back the IdentityFile it read last rather than the first one ssh
// tries, and keeps ProxyJump only as a ProxyCommand text of its own making.
namespace SshConfigHosts {

// A missing or unreadable file gives no hosts.
QList<SshConfigHost> read(const SshConfigPaths& paths);

// The local user name, which ssh signs in as when the configuration names no User.
QString localUserName();

} // namespace SshConfigHosts
