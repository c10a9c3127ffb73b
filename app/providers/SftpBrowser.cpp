#include "providers/SftpBrowser.h"

#include "models/AppError.h"
#include "platform/interfaces/NoticeSink.h"
#include "platform/ssh/SshConnection.h"
#include "platform/ssh/SshError.h"
#include "platform/ssh/SshTexts.h"
#include "providers/SftpTransferTicket.h"
#include "providers/TerminalProvider.h"
#include "services/FileChooser.h"
#include "services/LocalFileMove.h"
#include "services/NotificationsService.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <type_traits>

namespace {

const QString connectFailed = QStringLiteral("Error al conectar con el servidor");

QFuture<void> failedFuture(const SshError& error)
{
    QPromise<void> promise;
    promise.start();
    promise.setException(error);
    promise.finish();
    return promise.future();
}

QFuture<void> readyFuture()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// A browser may be deleted while its work is under way (the pane retires a left browser and
// lets its work finish, but whoever deletes it outright, or the program's end, does not wait),
// and Qt 6.4 asserts, or in a release build drops the continuation unfinished, when the context
// object of a continuation is gone by the time its future finishes. So continuations run in the
// application's context and do nothing once their browser is gone; the browser's connections
// are its children and are aborted with it.
QObject* uiContext()
{
    return QCoreApplication::instance();
}

template <typename F> struct CallSignature : CallSignature<decltype(&F::operator())> {
};
template <typename C, typename R, typename... A> struct CallSignature<R (C::*)(A...) const> {
    template <typename Fn> static auto guard(QPointer<SftpBrowser> browser, Fn fn)
    {
        return [browser, fn = std::move(fn)](A... args) -> R {
            if (!browser) {
                if constexpr (std::is_void_v<R>)
                    return;
                else
                    throw SshError(SshTexts::cancelled(), SshError::Kind::Cancelled);
            }
            return fn(std::forward<A>(args)...);
        };
    }
};

template <typename F> auto whileAlive(SftpBrowser* browser, F fn)
{
    return CallSignature<F>::guard(QPointer<SftpBrowser>(browser), std::move(fn));
}

} // namespace

// One operation under way: counted in pendingWork() and finished exactly once, by end() or,
// should a continuation never run (the browser went away), when the last copy is dropped.
template <typename T = void> class SftpJob {
public:
    explicit SftpJob(SftpBrowser* browser, int* counter) : m_browser(browser), m_counter(counter)
    {
        m_promise.start();
        ++*m_counter;
    }
    ~SftpJob() { end(); }
    QFuture<T> future() { return m_promise.future(); }
    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        m_promise.finish();
        if (m_browser) {
            --*m_counter;
            Q_EMIT m_browser->changed();
        }
    }
    template <typename U> void endWith(U value)
    {
        if (!m_ended)
            m_promise.addResult(std::move(value));
        end();
    }

private:
    QPointer<SftpBrowser> m_browser;
    int* m_counter;
    QPromise<T> m_promise;
    bool m_ended = false;
};

SftpBrowser::SftpBrowser(const QString& direccionip, qint64 port, const QString& usuario, const QString& password,
                         QObject* parent)
    : QObject(parent), m_direccionip(direccionip), m_port(port), m_usuario(usuario), m_password(password)
{
}

SftpBrowser::~SftpBrowser() = default;

QString SftpBrowser::parentPath(const QString& path)
{
    QStringList pieces = path.split(QLatin1Char('/'));
    pieces.removeLast();
    const QString parent = pieces.join(QLatin1Char('/'));
    return parent.isEmpty() ? QStringLiteral("./") : parent;
}

QString SftpBrowser::joinPath(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

QString SftpBrowser::safeLocalName(const QString& remotePath)
{
    const QString name = remotePath.mid(remotePath.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

QString SftpBrowser::downloadScratchFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/descargas");
}

void SftpBrowser::exitBrowser()
{
    m_loaded = false;
    Q_EMIT listingChanged();
    Q_EMIT changed();
    Q_EMIT exitRequested();
}

SshConnection* SftpBrowser::newConnection(const QString& host, qint64 port, const QString& user,
                                          const QString& password)
{
    // The terminal's defaults carry the known_hosts file and the host-key question.
    SshConnectionParams params = TerminalProvider::sshDefaults();
    params.host = host;
    params.port = quint16(std::clamp<qint64>(port, 0, 65535));
    params.user = user;
    params.password = password;
    return new SshConnection(std::move(params), this);
}

QFuture<SshConnection*> SftpBrowser::createClient()
{
    SshConnection* ssh = newConnection(m_direccionip, m_port, m_usuario, m_password);
    auto tcpUp = std::make_shared<bool>(false);
    connect(ssh, &SshConnection::tcpConnected, this, [tcpUp] { *tcpUp = true; });
    return ssh->connectToHost()
        .then(uiContext(), whileAlive(this, [ssh] { return ssh; }))
        .onFailed(uiContext(), whileAlive(this, [this, ssh, tcpUp](const SshError& error) -> SshConnection* {
                      closeConnections(ssh);
                      if (*tcpUp)
                          throw error;
                      NotificationsService::showSnackbarError(connectFailed);
                      return nullptr;
                  }));
}

void SftpBrowser::closeConnections(SshConnection* client)
{
    if (!client)
        return;
    client->close().onFailed(uiContext(), whileAlive(this, [](const SshError& error) {
                                 NotificationsService::showSnackbarError(
                                     QStringLiteral("Error al cerrar la conexión: ") + error.text());
                             }));
    client->deleteLater();
}

QFuture<void> SftpBrowser::initSFTP(const QString& path)
{
    auto job = std::make_shared<SftpJob<>>(this, &m_pending);
    const auto giveUp = [this, job] {
        exitBrowser();
        job->end();
    };
    createClient()
        .then(uiContext(),
              whileAlive(this,
                         [this, job, path, giveUp](SshConnection* ssh) {
                             if (!ssh) {
                                 giveUp();
                                 return;
                             }
                             ssh->listDirectory(path)
                                 .then(uiContext(),
                                       whileAlive(this,
                                                  [this, job, path, ssh](const SftpEntryList& entries) {
                                                      QList<SftpFileDetails> details;
                                                      details.reserve(entries.size());
                                                      for (const SftpEntry& entry : entries)
                                                          details << SftpFileDetails::fromListing(entry.name,
                                                                                                  entry.longName);
                                                      m_files = SftpFileDetails::sortedForDisplay(std::move(details));
                                                      m_loaded = true;
                                                      m_currentPath = path;
                                                      Q_EMIT listingChanged();
                                                      Q_EMIT changed();
                                                      closeConnections(ssh);
                                                      job->end();
                                                  }))
                                 .onFailed(uiContext(), whileAlive(this, [ssh, giveUp, this](const SshError& error) {
                                               // A refused channel is a connection failure, not a listing failure.
                                               if (error.kind() != SshError::Kind::Channel)
                                                   NotificationsService::showSnackbarError(
                                                       QStringLiteral("Error al listar directorios: ") + error.text());
                                               NotificationsService::showSnackbarError(connectFailed);
                                               closeConnections(ssh);
                                               giveUp();
                                           }));
                         }))
        .onFailed(uiContext(), whileAlive(this, [giveUp](const SshError&) {
                      NotificationsService::showSnackbarError(connectFailed);
                      giveUp();
                  }));
    return job->future();
}

QFuture<QString> SftpBrowser::resolveSymbolicLinkPath(const QString& path)
{
    auto job = std::make_shared<SftpJob<QString>>(this, &m_pending);
    createClient()
        .then(uiContext(), whileAlive(this,
                                      [this, job, path](SshConnection* ssh) {
                                          if (!ssh) {
                                              job->endWith(path);
                                              return;
                                          }
                                          ssh->readLink(path)
                                              .then(uiContext(), whileAlive(this,
                                                                            [this, job, ssh](const QString& target) {
                                                                                closeConnections(ssh);
                                                                                job->endWith(target);
                                                                            }))
                                              .onFailed(uiContext(),
                                                        whileAlive(this, [this, job, ssh, path](const SshError&) {
                                                            closeConnections(ssh);
                                                            job->endWith(path);
                                                        }));
                                      }))
        .onFailed(uiContext(), whileAlive(this, [job, path](const SshError&) { job->endWith(path); }));
    return job->future();
}

QFuture<void> SftpBrowser::openEntry(const SftpFileDetails& entry)
{
    const QString path = joinPath(folder(), entry.name);
    switch (entry.kind()) {
    case SftpFileDetails::Kind::Folder:
        return initSFTP(path);
    case SftpFileDetails::Kind::Link: {
        auto job = std::make_shared<SftpJob<>>(this, &m_pending);
        resolveSymbolicLinkPath(path)
            .then(uiContext(), whileAlive(this,
                                          [this, job](const QString& target) {
                                              initSFTP(target).then(uiContext(),
                                                                    whileAlive(this, [job] { job->end(); }));
                                          }))
            .onFailed(uiContext(), whileAlive(this, [job](const SshError& error) {
                          qWarning().noquote() << QStringLiteral("Error: ") + error.text();
                          job->end();
                      }));
        return job->future();
    }
    case SftpFileDetails::Kind::File:
        break;
    }
    return readyFuture();
}

QFuture<void> SftpBrowser::navigateBack()
{
    if (!m_currentPath || *m_currentPath == QLatin1String("./"))
        return readyFuture();
    m_currentPath = parentPath(*m_currentPath);
    return initSFTP(*m_currentPath);
}

QFuture<void> SftpBrowser::withClient(const std::function<QFuture<void>(SshConnection*)>& work,
                                      const std::function<void(const QString&)>& onFailure)
{
    auto job = std::make_shared<SftpJob<>>(this, &m_pending);
    createClient()
        .then(uiContext(),
              whileAlive(this,
                         [this, job, work, onFailure](SshConnection* ssh) {
                             if (!ssh) {
                                 exitBrowser();
                                 job->end();
                                 return;
                             }
                             work(ssh)
                                 .then(uiContext(), whileAlive(this,
                                                               [this, job, ssh] {
                                                                   closeConnections(ssh);
                                                                   job->end();
                                                               }))
                                 .onFailed(uiContext(),
                                           whileAlive(this, [this, job, ssh, onFailure](const SshError& error) {
                                               onFailure(error.text());
                                               closeConnections(ssh);
                                               job->end();
                                           }));
                         }))
        .onFailed(uiContext(), whileAlive(this, [job, onFailure](const SshError& error) {
                      onFailure(error.text());
                      job->end();
                  }));
    return job->future();
}

bool SftpBrowser::submitDirectoryName(const QString& text)
{
    const QString name = text.trimmed();
    if (name.isEmpty()) {
        NotificationsService::showSnackbarError(QStringLiteral("El nombre de la carpeta no puede estar vacío"));
        return false;
    }
    createDirectory(joinPath(folder(), name));
    return true;
}

QFuture<void> SftpBrowser::createDirectory(const QString& path)
{
    return withClient(
        [this, path](SshConnection* ssh) {
            return ssh->makeDirectory(path).then(uiContext(), whileAlive(this, [this] {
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
        m_fileNameError = true;
        // Straight to the notice area: this one is a plain notice of the dialog, not a report.
        if (NoticeSink* sink = NotificationsService::messengerKey())
            sink->showNotice(NoticeKind::Error, QStringLiteral("El nombre del archivo no puede estar vacío"));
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
            return ssh->createFile(path).then(uiContext(), whileAlive(this, [this] {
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
            return ssh->removeFile(path).then(uiContext(), whileAlive(this, [this] {
                                                  refresh();
                                                  NotificationsService::showSnackbar(
                                                      QStringLiteral("Archivo eliminado"));
                                              }));
        },
        [](const QString& error) {
            NotificationsService::showSnackbarError(QStringLiteral("Error al eliminar el archivo: ") + error);
        });
}

QFuture<void> SftpBrowser::selectAndUploadFile(const QString& folder)
{
    const std::shared_ptr<FileChooser> chooser = FileChooser::installed();
    const std::optional<QString> local = chooser ? chooser->chooseFile() : std::nullopt;
    if (!local) {
        NotificationsService::showSnackbarError(QStringLiteral("No se seleccionó ningún archivo"));
        return readyFuture();
    }
    return uploadFileToServer(*local, joinPath(folder, QFileInfo(*local).fileName()));
}

int SftpBrowser::startTransfer(const QString& what, const std::shared_ptr<SftpTransferTicket>& ticket)
{
    const int id = m_nextTransfer++;
    m_transfers.insert(id, ticket);
    Q_EMIT transferStarted(id, what);
    return id;
}

void SftpBrowser::cancelTransfer(int id)
{
    if (const std::shared_ptr<SftpTransferTicket> live = m_transfers.value(id).lock())
        live->cancel();
}

// The end of a transfer's line: told even when the browser is gone by then (nothing listens).
std::function<void()> SftpBrowser::transferEnd(int id, const std::shared_ptr<SftpTransferTicket>& ticket)
{
    return [self = QPointer<SftpBrowser>(this), id, ticket] {
        if (self) {
            self->m_transfers.remove(id);
            Q_EMIT self->transferFinished(id);
        }
        ticket->end();
    };
}

QFuture<void> SftpBrowser::uploadFileToServer(const QString& localPath, const QString& remotePath)
{
    const QString what = QStringLiteral("Subiendo ") + QFileInfo(localPath).fileName();
    auto ticket = std::make_shared<SftpTransferTicket>(what);
    const int id = startTransfer(what, ticket);
    QFuture<void> finished = withClient(
        [this, localPath, remotePath, id, ticket](SshConnection* ssh) {
            if (ticket->cancelled())
                return failedFuture(SshError(SshTexts::transferCancelled(), SshError::Kind::Cancelled));
            connect(ssh, &SshConnection::transferProgress, this,
                    [this, id](qint64 done, qint64 total) { Q_EMIT transferProgress(id, done, total); });
            QFuture<void> upload = ssh->uploadFile(localPath, remotePath);
            ticket->follow(ssh);
            return upload.then(uiContext(), whileAlive(this, [this] {
                                   refresh();
                                   NotificationsService::showSnackbar(QStringLiteral("Archivo subido con éxito"));
                               }));
        },
        [](const QString& error) {
            NotificationsService::showSnackbarError(QStringLiteral("Error al subir el archivo: ") + error);
        });
    // Not tied to the browser: the registry hears of the end even when the browser is gone.
    finished.then(uiContext(), transferEnd(id, ticket));
    return finished;
}

QFuture<void> SftpBrowser::downloadFileFromServer(const QString& remotePath)
{
    // The desktop has no storage-management permission to ask for: access is granted.
    auto job = std::make_shared<SftpJob<>>(this, &m_pending);
    const QString what = QStringLiteral("Descargando ") + remotePath.section(QLatin1Char('/'), -1);
    auto ticket = std::make_shared<SftpTransferTicket>(what);
    const int id = startTransfer(what, ticket);
    SshConnection* ssh = newConnection(m_direccionip, m_port, m_usuario, m_password);
    connect(ssh, &SshConnection::transferProgress, this,
            [this, id](qint64 done, qint64 total) { Q_EMIT transferProgress(id, done, total); });
    // The file is read first, straight into a scratch file on the connection's thread; the folder
    // is asked for once it is complete and the file is then moved there. Whatever the outcome,
    // the scratch file does not outlive the download.
    const QString scratchFolder = downloadScratchFolder();
    QDir().mkpath(scratchFolder);
    const QString scratch = scratchFolder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QPointer<SftpBrowser> self(this);
    const auto end = [self, job, ssh, scratch, finishLine = transferEnd(id, ticket)] {
        QFile::remove(scratch);
        if (self)
            self->closeConnections(ssh);
        finishLine();
        job->end();
    };
    const auto fail = [self, end](const QString& error) {
        if (self)
            NotificationsService::showSnackbarError(QStringLiteral("Error al descargar archivo: ") + error);
        end();
    };
    QFuture<qint64> download = ssh->downloadToFile(remotePath, scratch);
    ticket->follow(ssh);
    download
        .then(uiContext(),
              [self, remotePath, scratch, ticket, end, fail](qint64) {
                  if (!self || ticket->cancelled()) {
                      fail(SshTexts::transferCancelled());
                      return;
                  }
                  const std::shared_ptr<FileChooser> chooser = FileChooser::installed();
                  const std::optional<QString> folder = chooser ? chooser->chooseFolder() : std::nullopt;
                  if (!folder) {
                      NotificationsService::showSnackbarError(QStringLiteral("No se seleccionó ningún directorio"));
                      end();
                      return;
                  }
                  // The name comes from the server: it must not lead out of the chosen folder.
                  const QString name = safeLocalName(remotePath);
                  if (name.isEmpty()) {
                      fail(QStringLiteral("nombre de archivo no válido: ") + remotePath);
                      return;
                  }
                  LocalFileMove::move(scratch, joinPath(*folder, name), ticket->localCancel())
                      .then(uiContext(),
                            [end] {
                                NotificationsService::showSnackbar(QStringLiteral("Archivo descargado"));
                                end();
                            })
                      .onFailed(uiContext(), [fail](const AppError& error) { fail(error.text()); });
              })
        .onFailed(uiContext(), [fail](const SshError& error) { fail(error.text()); });
    return job->future();
}

QFuture<void> SftpBrowser::transferFileBetweenServers(const QString& sourcePath, const QString& direccionip,
                                                      const QString& usuario, const QString& password, qint64 port)
{
    auto job = std::make_shared<SftpJob<>>(this, &m_pending);
    const QString name = sourcePath.section(QLatin1Char('/'), -1);
    const QString destinationPath = joinPath(transferFolder(), name);
    const QString what = QStringLiteral("Transfiriendo ") + name;
    auto ticket = std::make_shared<SftpTransferTicket>(what);
    const int id = startTransfer(what + QStringLiteral(" (lectura)"), ticket);
    const auto end = [job, finishLine = transferEnd(id, ticket)] {
        finishLine();
        job->end();
    };

    SshConnection* source = newConnection(m_direccionip, m_port, m_usuario, m_password);
    connect(source, &SshConnection::transferProgress, this,
            [this, id](qint64 done, qint64 total) { Q_EMIT transferProgress(id, done, total); });
    QFuture<QByteArray> read = source->download(sourcePath);
    ticket->follow(source);
    read.then(uiContext(),
              whileAlive(this,
                         [=, this](const QByteArray& bytes) {
                             // The source is closed before the destination is contacted: one
                             // connection at a time.
                             source->close().then(uiContext(), whileAlive(this, [=, this] {
                                                      Q_EMIT transferRenamed(id, what + QStringLiteral(" (escritura)"));
                                                      writeTransferredFile(bytes, destinationPath, direccionip, usuario,
                                                                           password, port, ticket, id, end);
                                                  }));
                             source->deleteLater();
                         }))
        .onFailed(uiContext(), whileAlive(this, [=, this](const SshError& error) {
                      NotificationsService::showSnackbarError(
                          QStringLiteral("Error al descargar el archivo del servidor fuente: ") + error.text());
                      closeConnections(source);
                      end();
                  }));
    return job->future();
}

void SftpBrowser::writeTransferredFile(const QByteArray& bytes, const QString& destinationPath,
                                       const QString& direccionip, const QString& usuario, const QString& password,
                                       qint64 port, const std::shared_ptr<SftpTransferTicket>& ticket, int id,
                                       const std::function<void()>& finish)
{
    SshConnection* destination = newConnection(direccionip, port, usuario, password);
    connect(destination, &SshConnection::transferProgress, this,
            [this, id](qint64 done, qint64 total) { Q_EMIT transferProgress(id, done, total); });
    const auto uploadFailed = [=, this](const SshError& error) {
        NotificationsService::showSnackbarError(QStringLiteral("Error al subir el archivo al servidor destino: ") +
                                                error.text());
        closeConnections(destination);
        finish();
    };
    if (ticket->cancelled()) {
        uploadFailed(SshError(SshTexts::transferCancelled(), SshError::Kind::Cancelled));
        return;
    }
    destination->connectToHost()
        .then(uiContext(),
              whileAlive(this,
                         [=, this] {
                             destination->makeDirectory(transferFolder())
                                 .onFailed(uiContext(), whileAlive(this, [](const SshError& error) {
                                               qInfo().noquote()
                                                   << QStringLiteral("El directorio ya existe o no se pudo crear: ") +
                                                          error.text();
                                           }));
                             QFuture<void> write = destination->uploadData(bytes, destinationPath);
                             ticket->follow(destination);
                             write
                                 .then(uiContext(), whileAlive(this,
                                                               [=, this] {
                                                                   closeConnections(destination);
                                                                   refresh();
                                                                   NotificationsService::showSnackbar(
                                                                       QStringLiteral("Archivo transferido con éxito"));
                                                                   qInfo().noquote() << QStringLiteral(
                                                                       "Archivo transferido con éxito del "
                                                                       "servidor fuente al servidor destino.");
                                                                   finish();
                                                               }))
                                 .onFailed(uiContext(), whileAlive(this, uploadFailed));
                         }))
        .onFailed(uiContext(), whileAlive(this, uploadFailed));
}
