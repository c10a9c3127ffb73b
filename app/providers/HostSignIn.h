#pragma once

#include "models/Conexiones.h"
#include "platform/interfaces/SshAuthConfig.h"

// How a saved host signs in: the methods its catalogue record names (the password alone when it
// names none) with what this machine keeps for it (key file, agent socket). Every connection to a
// saved host (terminal, file browser, transfer) takes its sign-in from here.
namespace HostSignIn {

inline const QString kPublicKey = QStringLiteral("publickey");
inline const QString kKeyboardInteractive = QStringLiteral("keyboard-interactive");
inline const QString kPassword = QStringLiteral("password");

SshAuthConfig configFor(const Conexiones& host);

} // namespace HostSignIn
