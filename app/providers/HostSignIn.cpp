#include "providers/HostSignIn.h"

#include "services/HostLocalSettings.h"
#include "services/LocalStorage.h"

SshAuthConfig HostSignIn::configFor(const Conexiones& host)
{
    SshAuthConfig config;
    config.hostId = host._id;
    if (!host.metodosAuth.isEmpty()) {
        config.publicKey = host.metodosAuth.contains(kPublicKey);
        config.keyboardInteractive = host.metodosAuth.contains(kKeyboardInteractive);
        config.password = host.metodosAuth.contains(kPassword);
    }
    // A password that did not open is never replaced by a guess.
    if (host.passwordUnreadable)
        config.password = false;
    if (!host._id.isEmpty() && LocalStorage::isOpen()) {
        const HostLocalSettings local = HostLocalSettings::load(host._id);
        config.keyFile = local.keyFile;
        config.agentSocket = local.agentSocket;
    }
    return config;
}
