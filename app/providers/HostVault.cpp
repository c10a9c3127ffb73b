/*
 * Seals and opens host passwords with the account's vault key, each tied to the text boundTo
 * builds. Both directions must build it from the same four values in the same order, or the
 * password does not open.
 */
#include "providers/HostVault.h"

#include "platform/securestore/VaultKey.h"
QByteArray HostVault::boundTo(const QString& owner, const QString& direccionip, qint64 port, const QString& usuario)
{
    // NUL between the parts: no two different hosts give the same text.
    QByteArray binding("sshdesk host password");
    for (const QString& part : {owner, direccionip, QString::number(port), usuario}) {
        binding.append('\0');
        binding.append(part.toUtf8());
    }
    return binding;
}

QString HostVault::seal(const VaultKey& key, const QString& owner, const QString& direccionip, qint64 port,
                        const QString& usuario, const QString& password)
{
    if (password.isEmpty())
        return password;
    return key.seal(password, boundTo(owner, direccionip, port, usuario));
}

bool HostVault::open(const VaultKey& key, Conexiones& host)
{
    if (!VaultKey::isSealed(host.password))
        return true;
    const std::optional<QString> plain =
        key.open(host.password, boundTo(host.owner, host.direccionip, host.port, host.usuario));
    // On failure the sealed text leaves this record as well: the password becomes empty, and the
    // flag set next makes HostSignIn::configFor turn the password method off.
    host.password = plain.value_or(QString());
    host.passwordUnreadable = !plain.has_value();
    return plain.has_value();
}

bool HostVault::sealedByBackend(const Conexiones& host)
{
    return !host.password.isEmpty() && !VaultKey::isSealed(host.password);
}
