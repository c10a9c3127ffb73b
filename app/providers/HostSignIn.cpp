/*
 * Turns a catalogue record into what an SSH connection needs to sign in. configFor picks the
 * methods and adds this machine's key file and agent socket; jumpsFor runs it on every hop, so a
 * jump host follows the same rules as a target.
 */
#include "providers/HostSignIn.h"

#include "providers/SessionManager.h"
#include "services/HostLocalSettings.h"
#include "services/LocalStorage.h"

#include <algorithm>

SshAuthConfig HostSignIn::configFor(const Conexiones& host)
{
    SshAuthConfig config;
    config.hostId = host._id;
    // A record without methods leaves the flags at SshAuthConfig's own defaults.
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

std::optional<std::vector<SshConnectionParams>>
HostSignIn::jumpsFor(const Conexiones& host, const QList<Conexiones>& catalogue, QString* missing)
{
    std::vector<SshConnectionParams> jumps;
    for (const QString& id : host.saltos) {
        const auto hop =
            std::find_if(catalogue.begin(), catalogue.end(), [&](const Conexiones& c) { return c._id == id; });
        // One unknown id discards the hops already built; an empty `saltos` gives an empty list,
        // not nullopt.
        if (hop == catalogue.end()) {
            *missing = id;
            return std::nullopt;
        }
        SshConnectionParams params = SessionManager::sshDefaults();
        params.host = hop->direccionip;
        // Clamped before narrowing: 70000 becomes 65535, where a bare cast would wrap it to 4464.
        params.port = quint16(std::clamp<qint64>(hop->port, 1, 65535));
        params.user = hop->usuario;
        params.password = hop->password;
        params.auth = configFor(*hop);
        jumps.push_back(std::move(params));
    }
    return jumps;
}
