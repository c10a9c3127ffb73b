#pragma once

#include "models/Conexiones.h"
#include "platform/interfaces/SshAuthConfig.h"
#include "platform/interfaces/SshConnectionParams.h"

#include <QList>

#include <optional>
#include <vector>

// How a saved host signs in: the methods its catalogue record names (the password alone when it
// names none) with what this machine keeps for it (key file, agent socket). Every connection to a
// saved host (terminal, file browser, transfer) takes its sign-in from here.
namespace HostSignIn {

inline const QString kPublicKey = QStringLiteral("publickey");
inline const QString kKeyboardInteractive = QStringLiteral("keyboard-interactive");
inline const QString kPassword = QStringLiteral("password");

SshAuthConfig configFor(const Conexiones& host);

// The jump hosts `host` goes through, each signing in as a saved host does, from the records of
// `catalogue`; none when a named hop is not there (its id in *missing).
std::optional<std::vector<SshConnectionParams>> jumpsFor(const Conexiones& host, const QList<Conexiones>& catalogue,
                                                         QString* missing);

} // namespace HostSignIn
