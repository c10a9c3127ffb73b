#pragma once

#include "models/Conexiones.h"
#include "providers/AccountVault.h"
#include "services/HostLocalSettings.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The host catalogue: the signed-in user's saved hosts as last loaded and the host record loaded
// for a terminal tab. The sessions opened to those hosts belong to the SessionManager. One per
// process, owned by the application root.
//
// Create, change and delete share one pattern: wait for the backend; on success start reloading
// the list (without waiting for it) and announce at once, the reload announcing again when its
// answer is in; on failure show the failure's text in an error notice and pass the failure on,
// reloading and announcing nothing. Futures fail with AppError (text() is what the user reads).
//
// Loads may overlap; each replaces the whole list, so the answer that arrives last wins.
class sshConexionProvider : public QObject {
    Q_OBJECT
public:
    explicit sshConexionProvider(QObject* parent = nullptr);
    ~sshConexionProvider() override;

    const QList<Conexiones>& conexiones() const { return m_conexiones; }
    // The host loaded last by getinformacionHost; a placeholder until then.
    const Conexiones& conexion() const { return m_conexion; }

    // GET "/host/listar/<userId>": the list becomes the answer's hosts, then announces. A failed
    // load (request or unreadable answer) changes nothing, announces nothing, and is passed on.
    QFuture<void> getconexionesHost(const QString& userId);
    // POST "/host". The reload asks for `owner`'s hosts. `metodosAuth` goes in the record only
    // when not empty, so a host of the password alone is sent as it always was; `local` is kept on
    // this machine under the id the backend gave the new host.
    QFuture<void> postConexion(const QString& nombre, const QString& usuario, const QString& owner,
                               const QString& direccionip, qint64 port, const QString& password, const QString& img,
                               const QStringList& metodosAuth = {},
                               const std::optional<HostLocalSettings>& local = std::nullopt);
    // PUT "/host/<id>" (the owner is not sent; it only says whose list to reload). Without
    // `metodosAuth` the request is the one it always was and the backend keeps the host's methods;
    // an empty list makes it a host of the password alone again. Without `local` what this machine
    // keeps for the host stays as it is.
    QFuture<void> actualizarConexion(const QString& nombre, const QString& usuario, const QString& id,
                                     const QString& direccionip, const QString& password, qint64 port,
                                     const QString& owner, const QString& img,
                                     const std::optional<QStringList>& metodosAuth = std::nullopt,
                                     const std::optional<HostLocalSettings>& local = std::nullopt);
    // DELETE "/host/<id>", then reloads `owner`'s hosts; what this machine kept for the host goes.
    QFuture<void> eliminarHost(const QString& id, const QString& owner);
    // GET "/host/hostpersonal/<id>": stores the record in conexion(), announces and yields it. A
    // failure leaves conexion() as it was and is passed on without a notice.
    QFuture<Conexiones> getinformacionHost(const QString& id);

    // Sign-out: forgets the list. Announces.
    void resetConexiones();

    // Where the signed-in account's vault key comes from. With it, host passwords are sealed
    // before they are sent and opened when they come back; one the backend still sealed itself is
    // sealed here and written back once (the stored one stays until that write lands), and one
    // that does not open leaves its host needing its password, with a notice naming it. Without
    // a source (the catalogue alone) passwords go as they are; with one that has no key, a
    // password is not sent at all.
    void setVaultSource(std::function<VaultKeyRef()> source);

    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    // The create/change/delete pattern around one request; `done` runs first on success, with the
    // answer (a throw from it fails the whole operation).
    QFuture<void> mutate(QFuture<QJsonValue> request, const QString& owner,
                         std::function<void(const QJsonValue&)> done);
    // The password as it may leave this machine; throws AppError when it may not.
    QString outgoingPassword(const QString& owner, const QString& direccionip, qint64 port, const QString& usuario,
                             const QString& password) const;
    void openPasswords(QList<Conexiones>& hosts);
    void reseal(const Conexiones& host, const VaultKey& key);

    QList<Conexiones> m_conexiones;
    Conexiones m_conexion = Conexiones::initial();
    std::function<VaultKeyRef()> m_vaultSource;
    // Hosts whose password is being sealed again, so a reload meanwhile does not write twice.
    QSet<QString> m_resealing;
};
