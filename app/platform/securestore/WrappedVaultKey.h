#pragma once

#include "platform/securestore/VaultKey.h"

#include <QString>

#include <optional>

// The vault key as the backend keeps it: wrapped (XChaCha20-Poly1305) with a key that Argon2id
// derives from the account password, with a salt of its own and the Argon2id limits written
// beside it, so a later change of those limits still opens older keys. The backend never sees
// the password-derived key nor the vault key.
//
//   "argon2id$1$<opslimit>$<memlimit>$<salt, base64>$<nonce and ciphertext, base64>"
//
// Changing the account password only wraps the same vault key again (rewrap): every sealed host
// secret stays as it is. Losing the password loses the vault key, and with it the host secrets.
class WrappedVaultKey {
public:
    // Argon2id limits for new wraps: libsodium's interactive ones.
    static std::size_t defaultOpsLimit();
    static std::size_t defaultMemLimit();

    static QString wrap(const VaultKey& key, const QString& password);
    static QString wrap(const VaultKey& key, const QString& password, std::size_t opsLimit, std::size_t memLimit);
    // std::nullopt for a wrong password, a damaged text, or limits outside what libsodium's
    // sensitive level asks (a text that would make this machine work for minutes is refused).
    static std::optional<VaultKey> unwrap(const QString& wrapped, const QString& password);
    // The same vault key under a new password, with today's limits.
    static std::optional<QString> rewrap(const QString& wrapped, const QString& oldPassword,
                                         const QString& newPassword);
};
