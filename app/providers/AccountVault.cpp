/*
 * Turns a sign-in answer and a password into the account's vault key, and holds an exported copy
 * of it in local storage. unlock() only delivers the key; the caller hands it to keep(), and from
 * then on stored() gives it back without the password until forget() removes it.
 */
#include "providers/AccountVault.h"

#include "api/restApi.h"
#include "models/AppError.h"
#include "platform/securestore/VaultKey.h"
#include "platform/securestore/WrappedVaultKey.h"
#include "services/LocalStorage.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

const QString vaultField = QStringLiteral("vault");
const QString vaultKeyName = QString::fromLatin1(LocalStorage::kVaultKey);

AppError unreadableVault()
{
    return AppError(QStringLiteral("No se pudo abrir la llave de sus contraseñas guardadas"));
}

// Throws instead of returning null, so a failed unwrap reaches the caller's onFailed through the
// future.
VaultKeyRef opened(const QString& wrapped, const QString& password)
{
    QElapsedTimer clock;
    clock.start();
    std::optional<VaultKey> key = WrappedVaultKey::unwrap(wrapped, password);
    // Only a duration: how long sign-in waits for the vault on this machine.
    qDebug().noquote() << QStringLiteral("Vault unlocked in %1 ms").arg(clock.elapsed());
    if (!key)
        throw unreadableVault();
    return std::make_shared<const VaultKey>(std::move(*key));
}

// Carries the key with its wrapped text, which is later compared with the backend's reply.
struct Made {
    VaultKeyRef key;
    QString wrapped;
};

} // namespace

QFuture<VaultKeyRef> AccountVault::unlock(QObject* context, const QJsonValue& signInAnswer, const QString& password)
{
    // A missing or non-string field also reads as empty, and so leads to a new key.
    const QString wrapped = signInAnswer.toObject().value(vaultField).toString();
    if (!wrapped.isEmpty())
        return QtConcurrent::run([wrapped, password] { return opened(wrapped, password); });

    return QtConcurrent::run([password] {
               auto key = std::make_shared<const VaultKey>(VaultKey::generate());
               return Made{key, WrappedVaultKey::wrap(*key, password)};
           })
        .then(context,
              [password](const Made& made) {
                  // This returns a future inside a future, which the closing unwrap() flattens.
                  return restApi::post(QStringLiteral("/auth/vault"), QJsonObject{{vaultField, made.wrapped}})
                      .then([made, password](const QJsonValue& answer) {
                          // If machine A posted first, B's post gets A's text back: it differs
                          // from B's, so B drops its own key and opens A's.
                          const QString kept = answer.toObject().value(vaultField).toString();
                          if (kept == made.wrapped)
                              return made.key;
                          // Another machine left its key first: that one is the account's.
                          return opened(kept, password);
                      });
              })
        .unwrap();
}

VaultKeyRef AccountVault::stored()
{
    if (!LocalStorage::isOpen())
        return {};
    const std::optional<QString> text = LocalStorage::prefs().getString(vaultKeyName);
    if (!text)
        return {};
    // Text that cannot be parsed gives null, just like a missing entry.
    std::optional<VaultKey> key = VaultKey::fromExported(*text);
    return key ? std::make_shared<const VaultKey>(std::move(*key)) : VaultKeyRef();
}

void AccountVault::keep(const VaultKeyRef& key)
{
    // A null key leaves an earlier entry in place.
    if (key && LocalStorage::isOpen())
        LocalStorage::prefs().setString(vaultKeyName, key->exported());
}

void AccountVault::forget()
{
    // Only the stored copy goes; holders of a VaultKeyRef must reset theirs, as logout() does.
    if (LocalStorage::isOpen())
        LocalStorage::prefs().remove(vaultKeyName);
}
