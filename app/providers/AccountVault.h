#pragma once

class VaultKey;

#include <QFuture>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <memory>

using VaultKeyRef = std::shared_ptr<const VaultKey>;

// The signed-in account's vault key, from a sign-in answer and the password just typed: the
// wrapped key the answer carries is opened with it; an account without one (made before accounts
// had vaults, or just registered) gets a new key, wrapped here and left with the backend, which
// keeps the first key any machine gave it. Argon2id runs off the UI thread; the request to the
// backend is made on `context`'s. The client must
// already carry the answer's token.
//
// Fails with AppError when the key cannot be opened or left with the backend.
class AccountVault {
public:
    static QFuture<VaultKeyRef> unlock(QObject* context, const QJsonValue& signInAnswer, const QString& password);
    // The key kept in the secret store beside the token, or null.
    static VaultKeyRef stored();
    static void keep(const VaultKeyRef& key);
    static void forget();
};
