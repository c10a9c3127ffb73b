#pragma once

#include <QString>

// What a saved host needs on this machine only, keyed by the host's catalogue id: the private key
// file it signs in with and the agent socket to ask. Kept in the preference store (LocalStorage),
// never sent to the backend; the key itself stays where the user keeps it.
struct HostLocalSettings {
    QString keyFile;     // empty: no key file
    QString agentSocket; // empty: $SSH_AUTH_SOCK

    // Nothing stored yet gives empty settings. Needs LocalStorage open (as after start-up).
    static HostLocalSettings load(const QString& hostId);
    // Empty settings remove what was kept for the host.
    static void save(const QString& hostId, const HostLocalSettings& settings);
    static void forget(const QString& hostId);

    bool operator==(const HostLocalSettings& other) const = default;
};
