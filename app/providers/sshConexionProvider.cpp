/*
 * Talks to the backend about the user's saved hosts and keeps the last loaded list and the last
 * single record in memory. When a vault source is set, passwords are sealed on the way out by
 * outgoingPassword and opened on the way in by openPasswords, so the cached records hold the
 * opened ones. Creating, changing and deleting a host go through mutate, which runs a step of the
 * caller's own, reloads the owner's list and announces the change. Continuations are bound to this
 * object, so none of them runs once it is gone.
 */
#include "providers/sshConexionProvider.h"

#include "api/restApi.h"
#include "models/AppError.h"
#include "models/http/HostResponse.h"
#include "platform/securestore/SecretPassphraseStore.h"
#include "platform/securestore/VaultKey.h"
#include "providers/HostVault.h"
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
    // An empty list leaves the field out of the body altogether, so a creation without methods
    // says nothing about them.
    if (!metodosAuth.isEmpty())
        body.insert(QStringLiteral("metodosAuth"), QJsonArray::fromStringList(metodosAuth));
}

} // namespace

sshConexionProvider::sshConexionProvider(QObject* parent) : QObject(parent) {}

sshConexionProvider::~sshConexionProvider() = default;

void sshConexionProvider::setVaultSource(std::function<VaultKeyRef()> source)
{
    // The source is kept rather than a key: it is asked again at each use, so a key that comes or
    // goes later needs no second call here.
    m_vaultSource = std::move(source);
}

QString sshConexionProvider::outgoingPassword(const QString& owner, const QString& direccionip, qint64 port,
                                              const QString& usuario, const QString& password) const
{
    // An empty password needs no key, so a host without one can be saved even when the source has
    // none to give.
    if (!m_vaultSource || password.isEmpty())
        return password;
    const VaultKeyRef key = m_vaultSource();
    // A source without a key refuses the save instead of sending the password unsealed. The
    // callers catch this before any request goes out.
    if (!key)
        throw AppError(QStringLiteral("Inicie sesión de nuevo para guardar contraseñas"));
    return HostVault::seal(*key, owner, direccionip, port, usuario, password);
}

void sshConexionProvider::openPasswords(QList<Conexiones>& hosts)
{
    if (!m_vaultSource)
        return;
    const VaultKeyRef key = m_vaultSource();
    for (Conexiones& host : hosts) {
        // Read before HostVault::open changes the record: afterwards the password is the opened
        // one and no longer tells who sealed it.
        const bool backendSealed = HostVault::sealedByBackend(host);
        if (!key) {
            // Nothing to open with: no sealed value is taken for a password.
            if (VaultKey::isSealed(host.password)) {
                host.password.clear();
                host.passwordUnreadable = true;
            }
            // Without a key, a password that is not sealed stays as it came.
            continue;
        }
        if (!HostVault::open(*key, host)) {
            NotificationsService::showSnackbarError(
                QStringLiteral("No se pudo abrir la contraseña guardada de %1: ingrésela de nuevo").arg(host.nombre));
            // Skipping the rest keeps a value that could not be opened from being sealed again and
            // written over the stored one.
            continue;
        }
        if (backendSealed)
            reseal(host, *key);
    }
}

void sshConexionProvider::reseal(const Conexiones& host, const VaultKey& key)
{
    // The list and the single record both pass through here, so the same host can come again while
    // its first write is still under way; the id stays in the set until that write is answered.
    if (m_resealing.contains(host._id))
        return;
    m_resealing.insert(host._id);
    // The record's own fields with the password sealed here: one write, and the backend keeps its
    // own sealed copy until this one has landed, so nothing is lost if it never does. The methods
    // are left out: the backend keeps them.
    const QJsonObject body{
        {QStringLiteral("nombre"), host.nombre},
        {QStringLiteral("usuario"), host.usuario},
        {QStringLiteral("direccionip"), host.direccionip},
        {QStringLiteral("password"),
         HostVault::seal(key, host.owner, host.direccionip, host.port, host.usuario, host.password)},
        {QStringLiteral("port"), host.port},
        {QStringLiteral("img"), host.img},
    };
    // The reply comes after this call has returned, when the caller's record may be gone, so the
    // handlers hold a copy of the id.
    const QString id = host._id;
    restApi::put(QStringLiteral("/host/") + id, body)
        .then(this, [this, id](const QJsonValue&) { m_resealing.remove(id); })
        .onFailed(this, [this, id](const std::exception&) {
            // Tried again at the next load.
            m_resealing.remove(id);
        });
}

QFuture<void> sshConexionProvider::getconexionesHost(const QString& userId)
{
    return restApi::httpGet(QStringLiteral("/host/listar/") + userId).then(this, [this](const QJsonValue& answer) {
        QList<Conexiones> hosts = HostResponse::fromMap(answer).conexiones;
        // Passwords are opened in the local list first, so listeners never see sealed values, and
        // an answer that cannot be read leaves the previous list in place.
        openPasswords(hosts);
        m_conexiones = std::move(hosts);
        notifyListeners();
    });
}

QFuture<void> sshConexionProvider::postConexion(const QString& nombre, const QString& usuario, const QString& owner,
                                                const QString& direccionip, qint64 port, const QString& password,
                                                const QString& img, const QStringList& metodosAuth,
                                                const std::optional<HostLocalSettings>& local)
{
    QString outgoing;
    // The refusal is thrown before there is a future to carry it; turning it into a failed one
    // gives callers a single way to learn of failure. mutate is not reached, so the notice is
    // shown here.
    try {
        outgoing = outgoingPassword(owner, direccionip, port, usuario, password);
    } catch (const AppError& refused) {
        NotificationsService::showSnackbarError(refused.text());
        return QtFuture::makeExceptionalFuture(refused);
    }
    QJsonObject body{
        {QStringLiteral("nombre"), nombre}, {QStringLiteral("usuario"), usuario},
        {QStringLiteral("owner"), owner},   {QStringLiteral("direccionip"), direccionip},
        {QStringLiteral("port"), port},     {QStringLiteral("password"), outgoing},
        {QStringLiteral("img"), img},
    };
    addMethods(body, metodosAuth);
    // A creation repeated after a time-out must not save the host twice: postOnce names it.
    return mutate(restApi::postOnce(QStringLiteral("/host"), body), owner, [local](const QJsonValue& answer) {
        // The created host is not used, but an answer that is not a host means the create cannot
        // be trusted: it fails like a refused request.
        const Conexiones created = Conexiones::fromMap(answer);
        // The settings are filed under the host's id, which for a new host is known only from this
        // answer.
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
    QString outgoing;
    try {
        outgoing = outgoingPassword(owner, direccionip, port, usuario, password);
    } catch (const AppError& refused) {
        NotificationsService::showSnackbarError(refused.text());
        return QtFuture::makeExceptionalFuture(refused);
    }
    QJsonObject body{
        {QStringLiteral("nombre"), nombre},
        {QStringLiteral("usuario"), usuario},
        {QStringLiteral("direccionip"), direccionip},
        {QStringLiteral("password"), outgoing},
        {QStringLiteral("port"), port},
        {QStringLiteral("img"), img},
    };
    // No value leaves the field out, while an empty list is sent as [], so the two reach the
    // backend as different requests.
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
            // Has to be read before keepLocal below overwrites the settings with defaults, since
            // the passphrase is looked up by host id and key file together.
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
                  // Runs before the reload; if it throws an AppError, the reload and the
                  // announcement are skipped and the change fails like a refused request.
                  done(answer);
                  // Nobody waits for the reload: its failure is not shown (the list stays as it was).
                  getconexionesHost(owner);
                  // Announces the change itself; the reloaded list gets its own announcement when
                  // its answer arrives.
                  notifyListeners();
              })
        .onFailed(this, [](const AppError& error) {
            NotificationsService::showSnackbarError(error.text());
            // Raised again so that the returned future fails too; swallowing it here would make a
            // refused change look like a success to the caller.
            error.raise();
        });
}

QFuture<Conexiones> sshConexionProvider::getinformacionHost(const QString& id)
{
    return restApi::httpGet(QStringLiteral("/host/hostpersonal/") + id).then(this, [this](const QJsonValue& answer) {
        // A list of one, so that the single record gets the same opening, notice and resealing as
        // a loaded list.
        QList<Conexiones> one{Conexiones::fromMap(answer)};
        openPasswords(one);
        m_conexion = one.front();
        notifyListeners();
        return m_conexion;
    });
}

void sshConexionProvider::resetConexiones()
{
    m_conexiones.clear();
    notifyListeners();
}
