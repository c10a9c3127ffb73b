#include "providers/sshConexionProvider.h"

#include "api/restApi.h"
#include "models/AppError.h"
#include "models/http/HostResponse.h"
#include "platform/securestore/SecretPassphraseStore.h"
#include "services/LocalStorage.h"
#include "services/NotificationsService.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Without the preference store (tests of the catalogue alone) there is nothing to keep or forget.
void keepLocal(const QString& hostId, const HostLocalSettings& local)
{
    if (!hostId.isEmpty() && LocalStorage::isOpen())
        HostLocalSettings::save(hostId, local);
}

void addMethods(QJsonObject& body, const QStringList& metodosAuth)
{
    if (!metodosAuth.isEmpty())
        body.insert(QStringLiteral("metodosAuth"), QJsonArray::fromStringList(metodosAuth));
}

} // namespace

sshConexionProvider::sshConexionProvider(QObject* parent) : QObject(parent) {}

sshConexionProvider::~sshConexionProvider() = default;

QFuture<void> sshConexionProvider::getconexionesHost(const QString& userId)
{
    return restApi::httpGet(QStringLiteral("/host/listar/") + userId).then(this, [this](const QJsonValue& answer) {
        m_conexiones = HostResponse::fromMap(answer).conexiones;
        notifyListeners();
    });
}

QFuture<void> sshConexionProvider::postConexion(const QString& nombre, const QString& usuario, const QString& owner,
                                                const QString& direccionip, qint64 port, const QString& password,
                                                const QString& img, const QStringList& metodosAuth,
                                                const std::optional<HostLocalSettings>& local)
{
    QJsonObject body{
        {QStringLiteral("nombre"), nombre}, {QStringLiteral("usuario"), usuario},
        {QStringLiteral("owner"), owner},   {QStringLiteral("direccionip"), direccionip},
        {QStringLiteral("port"), port},     {QStringLiteral("password"), password},
        {QStringLiteral("img"), img},
    };
    addMethods(body, metodosAuth);
    return mutate(restApi::post(QStringLiteral("/host"), body), owner, [local](const QJsonValue& answer) {
        // The created host is not used, but an answer that is not a host means the create cannot
        // be trusted: it fails like a refused request.
        const Conexiones created = Conexiones::fromMap(answer);
        if (local)
            keepLocal(created._id, *local);
    });
}

QFuture<void> sshConexionProvider::actualizarConexion(const QString& nombre, const QString& usuario, const QString& id,
                                                      const QString& direccionip, const QString& password, qint64 port,
                                                      const QString& owner, const QString& img,
                                                      const std::optional<QStringList>& metodosAuth,
                                                      const std::optional<HostLocalSettings>& local)
{
    QJsonObject body{
        {QStringLiteral("nombre"), nombre},
        {QStringLiteral("usuario"), usuario},
        {QStringLiteral("direccionip"), direccionip},
        {QStringLiteral("password"), password},
        {QStringLiteral("port"), port},
        {QStringLiteral("img"), img},
    };
    if (metodosAuth)
        body.insert(QStringLiteral("metodosAuth"), QJsonArray::fromStringList(*metodosAuth));
    return mutate(restApi::put(QStringLiteral("/host/") + id, body), owner, [id, local](const QJsonValue&) {
        if (local)
            keepLocal(id, *local);
    });
}

QFuture<void> sshConexionProvider::eliminarHost(const QString& id, const QString& owner)
{
    return mutate(restApi::httpDelete(QStringLiteral("/host/") + id), owner, [id](const QJsonValue&) {
        // A passphrase kept for the host's key goes with the host: nothing would ever ask for it.
        if (LocalStorage::isOpen()) {
            const QString keyFile = HostLocalSettings::load(id).keyFile;
            if (!keyFile.isEmpty())
                SecretPassphraseStore(QString::fromLatin1(LocalStorage::kSecretService)).forget(id, keyFile);
        }
        keepLocal(id, HostLocalSettings{});
    });
}

QFuture<void> sshConexionProvider::mutate(QFuture<QJsonValue> request, const QString& owner,
                                          std::function<void(const QJsonValue&)> done)
{
    return request
        .then(this,
              [this, owner, done = std::move(done)](const QJsonValue& answer) {
                  done(answer);
                  // Nobody waits for the reload: its failure is not shown (the list stays as it was).
                  getconexionesHost(owner);
                  notifyListeners();
              })
        .onFailed(this, [](const AppError& error) {
            NotificationsService::showSnackbarError(error.text());
            error.raise();
        });
}

QFuture<Conexiones> sshConexionProvider::getinformacionHost(const QString& id)
{
    return restApi::httpGet(QStringLiteral("/host/hostpersonal/") + id).then(this, [this](const QJsonValue& answer) {
        m_conexion = Conexiones::fromMap(answer);
        notifyListeners();
        return m_conexion;
    });
}

void sshConexionProvider::resetConexiones()
{
    m_conexiones.clear();
    notifyListeners();
}
