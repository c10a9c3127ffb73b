#include "providers/SftpBrowser.h"

#include "platform/ssh/SshConnection.h"
#include "platform/ssh/SshError.h"
#include "providers/SessionManager.h"
#include "providers/SftpAsync.h"
#include "providers/SftpJob.h"
#include "providers/SftpTransfers.h"
#include "services/NotificationsService.h"

#include <QDebug>
#include <QLocale>

#include <algorithm>

namespace {

const QString connectFailed = QStringLiteral("Error al conectar con el servidor");

} // namespace

SftpBrowser::SftpBrowser(const QString& direccionip, qint64 port, const QString& usuario, const QString& password,
                         QObject* parent, const SshAuthConfig& auth)
    : QObject(parent), m_direccionip(direccionip), m_port(port), m_usuario(usuario), m_password(password), m_auth(auth),
      m_transfers(new SftpTransfers(this))
{
}

SftpBrowser::~SftpBrowser() = default;

bool SftpBrowser::listsHost(const QString& host, qint64 port, const QString& user) const
{
    return m_loaded && m_direccionip == host && m_port == port && m_usuario == user;
}

QString SftpBrowser::parentPath(const QString& path)
{
    // Works on the text alone: ".//docs/a" gives ".//docs", and ".//docs" gives "./" because the
    // empty piece between the two slashes survives the join. A path with nothing before its last
    // slash, such as "/etc", or with no slash at all, leaves an empty string and becomes "./".
    QStringList pieces = path.split(QLatin1Char('/'));
    pieces.removeLast();
    const QString parent = pieces.join(QLatin1Char('/'));
    return parent.isEmpty() ? QStringLiteral("./") : parent;
}

QString SftpBrowser::joinPath(const QString& folder, const QString& name)
{
    // A slash is added even when the folder already ends in one, so "./" and "docs" give
    // ".//docs". parentPath() relies on that doubled slash to get back to exactly "./".
    return folder + QLatin1Char('/') + name;
}

void SftpBrowser::exitBrowser()
{
    // The flag drops before the signals go out, so a listener that reads loaded() sees the new
    // state. The file list and the current path are kept, and folder() goes on answering the last
    // folder.
    m_loaded = false;
    Q_EMIT listingChanged();
    Q_EMIT changed();
    Q_EMIT exitRequested();
}

SshConnection* SftpBrowser::newConnection(const QString& host, qint64 port, const QString& user,
                                          const QString& password, const SshAuthConfig& auth)
{
    // The program's defaults carry the known_hosts file and the host-key and sign-in questions.
    SshConnectionParams params = SessionManager::sshDefaults();
    params.host = host;
    params.port = quint16(std::clamp<qint64>(port, 0, 65535));
    params.user = user;
    params.password = password;
    params.auth = auth;
    return new SshConnection(std::move(params), this);
}

SshConnection* SftpBrowser::newConnection()
{
    return newConnection(m_direccionip, m_port, m_usuario, m_password, m_auth);
}

QFuture<SshConnection*> SftpBrowser::createClient()
{
    SshConnection* ssh = newConnection();
    // Shared between the signal handler and the failure handler, both of which may outlive this
    // call. It tells a host that could not be reached from one that answered and then refused the
    // session.
    auto tcpUp = std::make_shared<bool>(false);
    connect(ssh, &SshConnection::tcpConnected, this, [tcpUp] { *tcpUp = true; });
    // A failed connect skips the then() and lands in onFailed(), which either turns it into a null
    // client or throws it again for the caller's own onFailed().
    return ssh->connectToHost()
        .then(SftpAsync::context(), SftpAsync::whileAlive(this, [ssh] { return ssh; }))
        .onFailed(SftpAsync::context(),
                  SftpAsync::whileAlive(this, [this, ssh, tcpUp](const SshError& error) -> SshConnection* {
                      // Closed here in both failure cases, because the caller never receives this
                      // pointer and could not close it.
                      closeConnections(ssh);
                      if (*tcpUp)
                          throw error;
                      NotificationsService::showSnackbarError(connectFailed);
                      return nullptr;
                  }));
}

void SftpBrowser::closeConnections(SshConnection* client)
{
    // Null is accepted because createClient() may deliver it.
    if (!client)
        return;
    client->close().onFailed(SftpAsync::context(), SftpAsync::whileAlive(this, [](const SshError& error) {
                                 NotificationsService::showSnackbarError(
                                     QStringLiteral("Error al cerrar la conexión: ") + error.text());
                             }));
    // Deletion waits for the event loop, so a continuation or signal of this connection that is
    // still on the call stack can return first.
    client->deleteLater();
}

QString SftpBrowser::listingCutShort()
{
    const QString count = QLocale(QLocale::Spanish).toString(sftpListingLimit);
    return QStringLiteral("La carpeta tiene más de %1 entradas: se muestran solo las %1 primeras").arg(count);
}

QFuture<void> SftpBrowser::initSFTP(const QString& path)
{
    auto job = std::make_shared<SftpJob<>>(this);
    const auto giveUp = [this, job] {
        exitBrowser();
        job->end();
    };
    createClient()
        .then(SftpAsync::context(),
              SftpAsync::whileAlive(
                  this,
                  [this, job, path, giveUp](SshConnection* ssh) {
                      if (!ssh) {
                          giveUp();
                          return;
                      }
                      ssh->listDirectory(path)
                          .then(SftpAsync::context(),
                                SftpAsync::whileAlive(
                                    this,
                                    [this, job, path, ssh](SftpEntryList entries) {
                                        if (entries.size() > sftpListingLimit) {
                                            entries.resize(sftpListingLimit);
                                            NotificationsService::showSnackbarError(listingCutShort());
                                        }
                                        QList<SftpFileDetails> details;
                                        details.reserve(entries.size());
                                        for (const SftpEntry& entry : entries)
                                            details << SftpFileDetails::fromListing(entry.name, entry.longName);
                                        m_files = SftpFileDetails::sortedForDisplay(std::move(details));
                                        m_loaded = true;
                                        m_currentPath = path;
                                        Q_EMIT listingChanged();
                                        Q_EMIT changed();
                                        closeConnections(ssh);
                                        job->end();
                                    }))
                          .onFailed(SftpAsync::context(),
                                    SftpAsync::whileAlive(this, [ssh, giveUp, this](const SshError& error) {
                                        // A refused channel is a connection failure, not a listing failure.
                                        if (error.kind() != SshError::Kind::Channel)
                                            NotificationsService::showSnackbarError(
                                                QStringLiteral("Error al listar directorios: ") + error.text());
                                        NotificationsService::showSnackbarError(connectFailed);
                                        closeConnections(ssh);
                                        giveUp();
                                    }));
                  }))
        .onFailed(SftpAsync::context(), SftpAsync::whileAlive(this, [giveUp](const SshError&) {
                      NotificationsService::showSnackbarError(connectFailed);
                      giveUp();
                  }));
    return job->future();
}

QFuture<QString> SftpBrowser::resolveSymbolicLinkPath(const QString& path)
{
    // A failure to connect or to read the link is not passed on as an error: the job then ends
    // with the original path, which lets openEntry() go on and try to list the link itself.
    auto job = std::make_shared<SftpJob<QString>>(this);
    createClient()
        .then(SftpAsync::context(),
              SftpAsync::whileAlive(
                  this,
                  [this, job, path](SshConnection* ssh) {
                      if (!ssh) {
                          job->endWith(path);
                          return;
                      }
                      ssh->readLink(path)
                          .then(SftpAsync::context(), SftpAsync::whileAlive(this,
                                                                            [this, job, ssh](const QString& target) {
                                                                                // Closing is requested before the result is
                                                                                // delivered, because delivering it lets openEntry()
                                                                                // start another connection to list the target.
                                                                                closeConnections(ssh);
                                                                                job->endWith(target);
                                                                            }))
                          .onFailed(SftpAsync::context(),
                                    SftpAsync::whileAlive(this, [this, job, ssh, path](const SshError&) {
                                        closeConnections(ssh);
                                        job->endWith(path);
                                    }));
                  }))
        .onFailed(SftpAsync::context(),
                  SftpAsync::whileAlive(this, [job, path](const SshError&) { job->endWith(path); }));
    return job->future();
}

QFuture<void> SftpBrowser::openEntry(const SftpFileDetails& entry)
{
    const QString path = joinPath(folder(), entry.name);
    switch (entry.kind()) {
    case SftpFileDetails::Kind::Folder:
        return initSFTP(path);
    case SftpFileDetails::Kind::Link: {
        // This job spans both steps, resolving and listing, each of which also has a job of its
        // own. Opening a link therefore counts as 2 in pendingWork() while it is being resolved.
        auto job = std::make_shared<SftpJob<>>(this);
        resolveSymbolicLinkPath(path)
            .then(SftpAsync::context(),
                  SftpAsync::whileAlive(this,
                                        [this, job](const QString& target) {
                                            // initSFTP() reports its own failures and finishes its
                                            // future normally, so this step ends the outer job
                                            // after a failed listing as well.
                                            initSFTP(target).then(SftpAsync::context(),
                                                                  SftpAsync::whileAlive(this, [job] { job->end(); }));
                                        }))
            .onFailed(SftpAsync::context(), SftpAsync::whileAlive(this, [job](const SshError& error) {
                          qWarning().noquote() << QStringLiteral("Error: ") + error.text();
                          job->end();
                      }));
        return job->future();
    }
    // A plain file opens nothing: no connection is made and the caller gets a future that has
    // already finished.
    case SftpFileDetails::Kind::File:
        break;
    }
    return SftpAsync::ready();
}

QFuture<void> SftpBrowser::navigateBack()
{
    // Without a first listing there is nowhere to go back to. The test for "./" is also what stops
    // the climb, as parentPath() would turn it into ".".
    if (!m_currentPath || *m_currentPath == QLatin1String("./"))
        return SftpAsync::ready();
    // The path moves up before the listing arrives, so operations started meanwhile through
    // folder() already apply to the parent. From ".//docs/a" two calls lead to ".//docs" and then
    // "./", where the next one returns at once.
    m_currentPath = parentPath(*m_currentPath);
    return initSFTP(*m_currentPath);
}

QFuture<void> SftpBrowser::withClient(const std::function<QFuture<void>(SshConnection*)>& work,
                                      const std::function<void(const QString&)>& onFailure)
{
    // Taken before connecting, so pendingWork() covers the connection attempt as well as the work.
    auto job = std::make_shared<SftpJob<>>(this);
    createClient()
        .then(SftpAsync::context(),
              SftpAsync::whileAlive(this,
                                    [this, job, work, onFailure](SshConnection* ssh) {
                                        // onFailure is not called for this case, since the user
                                        // has already been told about the connection.
                                        if (!ssh) {
                                            exitBrowser();
                                            job->end();
                                            return;
                                        }
                                        // The client stays open until the future returned by
                                        // `work` finishes, including any then() that `work`
                                        // attached. An error in either goes to the onFailed()
                                        // below, so `work` must neither close the client nor
                                        // report its own failure.
                                        work(ssh)
                                            .then(SftpAsync::context(), SftpAsync::whileAlive(this,
                                                                                              [this, job, ssh] {
                                                                                                  closeConnections(ssh);
                                                                                                  job->end();
                                                                                              }))
                                            .onFailed(SftpAsync::context(),
                                                      SftpAsync::whileAlive(
                                                          this, [this, job, ssh, onFailure](const SshError& error) {
                                                              // The user is told before the job ends, which keeps
                                                              // the promise that a finished future means a
                                                              // reported outcome.
                                                              onFailure(error.text());
                                                              closeConnections(ssh);
                                                              job->end();
                                                          }));
                                    }))
        .onFailed(SftpAsync::context(), SftpAsync::whileAlive(this, [job, onFailure](const SshError& error) {
                      // The connection itself failed after the host had answered. It is already
                      // closed, and the browser stays open, unlike with a null client.
                      onFailure(error.text());
                      job->end();
                  }));
    return job->future();
}

bool SftpBrowser::submitDirectoryName(const QString& text)
{
    // Surrounding blanks are dropped, so " fotos " becomes "fotos" and a name made only of blanks
    // is refused.
    const QString name = text.trimmed();
    if (name.isEmpty()) {
        NotificationsService::showSnackbarError(QStringLiteral("El nombre de la carpeta no puede estar vacío"));
        return false;
    }
    // The future is left unused because createDirectory() reports its own outcome. The true
    // returned next means that the name was accepted, not that the folder exists yet.
    createDirectory(joinPath(folder(), name));
    return true;
}

QFuture<void> SftpBrowser::createDirectory(const QString& path)
{
    return withClient(
        [this, path](SshConnection* ssh) {
            // The success step belongs to the work, so a failed makeDirectory() skips both refresh
            // and notice and reaches the failure callback. The refresh opens its own connection
            // before withClient() closes this one.
            return ssh->makeDirectory(path).then(SftpAsync::context(), SftpAsync::whileAlive(this, [this] {
                                                     refresh();
                                                     NotificationsService::showSnackbar(
                                                         QStringLiteral("Carpeta creada"));
                                                 }));
        },
        [](const QString&) {
            NotificationsService::showSnackbarError(QStringLiteral("Error al crear la carpeta,Ya existe"));
        });
}

bool SftpBrowser::submitFileName(const QString& text)
{
    if (text.isEmpty()) {
        // Told by the dialog itself, beside the field (emptyFileNameNotice), not as a report.
        m_fileNameError = true;
        Q_EMIT changed();
        return false;
    }
    createFile(joinPath(folder(), text));
    return true;
}

QFuture<void> SftpBrowser::createFile(const QString& path)
{
    return withClient(
        [this, path](SshConnection* ssh) {
            // As with folders, the list is refreshed only after the server has confirmed the new
            // file.
            return ssh->createFile(path).then(SftpAsync::context(), SftpAsync::whileAlive(this, [this] {
                                                  refresh();
                                                  NotificationsService::showSnackbar(QStringLiteral("Archivo creado"));
                                              }));
        },
        [](const QString& error) {
            NotificationsService::showSnackbarError(QStringLiteral("Error al crear el archivo: ") + error);
        });
}

QFuture<void> SftpBrowser::deleteFile(const QString& path)
{
    return withClient(
        [this, path](SshConnection* ssh) {
            // The entry disappears from the view through the new listing; m_files is not edited
            // directly.
            return ssh->removeFile(path).then(SftpAsync::context(), SftpAsync::whileAlive(this, [this] {
                                                  refresh();
                                                  NotificationsService::showSnackbar(
                                                      QStringLiteral("Archivo eliminado"));
                                              }));
        },
        [](const QString& error) {
            NotificationsService::showSnackbarError(QStringLiteral("Error al eliminar el archivo: ") + error);
        });
}
