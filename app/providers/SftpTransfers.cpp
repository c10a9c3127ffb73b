#include "providers/SftpTransfers.h"

#include "models/AppError.h"
#include "platform/ssh/SshConnection.h"
#include "platform/ssh/SshError.h"
#include "platform/ssh/SshTexts.h"
#include "providers/SftpAsync.h"
#include "providers/SftpBrowser.h"
#include "providers/SftpJob.h"
#include "providers/SftpTransferTicket.h"
#include "services/FileChooser.h"
#include "services/LocalFileMove.h"
#include "services/NotificationsService.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QUuid>

SftpTransfers::SftpTransfers(SftpBrowser* browser) : QObject(browser), m_browser(browser) {}

QString SftpTransfers::safeLocalName(const QString& remotePath)
{
    const QString name = remotePath.mid(remotePath.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

QString SftpTransfers::downloadScratchFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/descargas");
}

QFuture<void> SftpTransfers::selectAndUploadFile(const QString& folder)
{
    const std::shared_ptr<FileChooser> chooser = FileChooser::installed();
    const std::optional<QString> local = chooser ? chooser->chooseFile() : std::nullopt;
    if (!local) {
        NotificationsService::showSnackbarError(QStringLiteral("No se seleccionó ningún archivo"));
        return SftpAsync::ready();
    }
    return uploadFileToServer(*local, SftpBrowser::joinPath(folder, QFileInfo(*local).fileName()));
}

int SftpTransfers::startTransfer(const QString& what, const std::shared_ptr<SftpTransferTicket>& ticket)
{
    const int id = m_nextTransfer++;
    m_transfers.insert(id, ticket);
    Q_EMIT transferStarted(id, what);
    return id;
}

void SftpTransfers::cancelTransfer(int id)
{
    if (const std::shared_ptr<SftpTransferTicket> live = m_transfers.value(id).lock())
        live->cancel();
}

// The end of a transfer's line: told even when the browser is gone by then (nothing listens).
std::function<void()> SftpTransfers::transferEnd(int id, const std::shared_ptr<SftpTransferTicket>& ticket)
{
    return [self = QPointer<SftpTransfers>(this), id, ticket] {
        if (self) {
            self->m_transfers.remove(id);
            Q_EMIT self->transferFinished(id);
        }
        ticket->end();
    };
}

QFuture<void> SftpTransfers::uploadFileToServer(const QString& localPath, const QString& remotePath)
{
    const QString what = QStringLiteral("Subiendo ") + QFileInfo(localPath).fileName();
    auto ticket = std::make_shared<SftpTransferTicket>(what);
    const int id = startTransfer(what, ticket);
    QFuture<void> finished = m_browser->withClient(
        [this, localPath, remotePath, id, ticket](SshConnection* ssh) {
            if (ticket->cancelled())
                return SftpAsync::failed(SshError(SshTexts::transferCancelled(), SshError::Kind::Cancelled));
            connect(ssh, &SshConnection::transferProgress, this,
                    [this, id](qint64 done, qint64 total) { Q_EMIT transferProgress(id, done, total); });
            QFuture<void> upload = ssh->uploadFile(localPath, remotePath);
            ticket->follow(ssh);
            return upload.then(SftpAsync::context(), SftpAsync::whileAlive(this, [this] {
                                   m_browser->refresh();
                                   NotificationsService::showSnackbar(QStringLiteral("Archivo subido con éxito"));
                               }));
        },
        [](const QString& error) {
            NotificationsService::showSnackbarError(QStringLiteral("Error al subir el archivo: ") + error);
        });
    // Not tied to the browser: the registry hears of the end even when the browser is gone.
    finished.then(SftpAsync::context(), transferEnd(id, ticket));
    return finished;
}

QFuture<void> SftpTransfers::downloadFileFromServer(const QString& remotePath)
{
    // The desktop has no storage-management permission to ask for: access is granted.
    auto job = std::make_shared<SftpJob<>>(m_browser);
    const QString what = QStringLiteral("Descargando ") + remotePath.section(QLatin1Char('/'), -1);
    auto ticket = std::make_shared<SftpTransferTicket>(what);
    const int id = startTransfer(what, ticket);
    SshConnection* ssh = m_browser->newConnection();
    connect(ssh, &SshConnection::transferProgress, this,
            [this, id](qint64 done, qint64 total) { Q_EMIT transferProgress(id, done, total); });
    // The file is read first, straight into a scratch file on the connection's thread; the folder
    // is asked for once it is complete and the file is then moved there. Whatever the outcome,
    // the scratch file does not outlive the download.
    const QString scratchFolder = downloadScratchFolder();
    QDir().mkpath(scratchFolder);
    const QString scratch = scratchFolder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QPointer<SftpBrowser> self(m_browser);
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
        .then(SftpAsync::context(),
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
                  LocalFileMove::move(scratch, SftpBrowser::joinPath(*folder, name), ticket->localCancel())
                      .then(SftpAsync::context(),
                            [end] {
                                NotificationsService::showSnackbar(QStringLiteral("Archivo descargado"));
                                end();
                            })
                      .onFailed(SftpAsync::context(), [fail](const AppError& error) { fail(error.text()); });
              })
        .onFailed(SftpAsync::context(), [fail](const SshError& error) { fail(error.text()); });
    return job->future();
}

QFuture<void> SftpTransfers::transferFileBetweenServers(const QString& sourcePath, const QString& direccionip,
                                                        const QString& usuario, const QString& password, qint64 port,
                                                        const SshAuthConfig& auth)
{
    auto job = std::make_shared<SftpJob<>>(m_browser);
    const QString name = sourcePath.section(QLatin1Char('/'), -1);
    const QString destinationPath = SftpBrowser::joinPath(transferFolder(), name);
    const QString what = QStringLiteral("Transfiriendo ") + name;
    auto ticket = std::make_shared<SftpTransferTicket>(what);
    const int id = startTransfer(what + QStringLiteral(" (lectura)"), ticket);
    const auto end = [job, finishLine = transferEnd(id, ticket)] {
        finishLine();
        job->end();
    };

    SshConnection* source = m_browser->newConnection();
    connect(source, &SshConnection::transferProgress, this,
            [this, id](qint64 done, qint64 total) { Q_EMIT transferProgress(id, done, total); });
    QFuture<QByteArray> read = source->download(sourcePath);
    ticket->follow(source);
    read.then(SftpAsync::context(),
              SftpAsync::whileAlive(this,
                                    [=, this](const QByteArray& bytes) {
                                        // The source is closed before the destination is contacted: one
                                        // connection at a time.
                                        source->close().then(
                                            SftpAsync::context(), SftpAsync::whileAlive(this, [=, this] {
                                                Q_EMIT transferRenamed(id, what + QStringLiteral(" (escritura)"));
                                                writeTransferredFile(bytes, destinationPath, direccionip, usuario,
                                                                     password, port, auth, ticket, id, end);
                                            }));
                                        source->deleteLater();
                                    }))
        .onFailed(SftpAsync::context(), SftpAsync::whileAlive(this, [=, this](const SshError& error) {
                      NotificationsService::showSnackbarError(
                          QStringLiteral("Error al descargar el archivo del servidor fuente: ") + error.text());
                      m_browser->closeConnections(source);
                      end();
                  }));
    return job->future();
}

void SftpTransfers::writeTransferredFile(const QByteArray& bytes, const QString& destinationPath,
                                         const QString& direccionip, const QString& usuario, const QString& password,
                                         qint64 port, const SshAuthConfig& auth,
                                         const std::shared_ptr<SftpTransferTicket>& ticket, int id,
                                         const std::function<void()>& finish)
{
    SshConnection* destination = m_browser->newConnection(direccionip, port, usuario, password, auth);
    connect(destination, &SshConnection::transferProgress, this,
            [this, id](qint64 done, qint64 total) { Q_EMIT transferProgress(id, done, total); });
    const auto uploadFailed = [=, this](const SshError& error) {
        NotificationsService::showSnackbarError(QStringLiteral("Error al subir el archivo al servidor destino: ") +
                                                error.text());
        m_browser->closeConnections(destination);
        finish();
    };
    if (ticket->cancelled()) {
        uploadFailed(SshError(SshTexts::transferCancelled(), SshError::Kind::Cancelled));
        return;
    }
    destination->connectToHost()
        .then(SftpAsync::context(),
              SftpAsync::whileAlive(
                  this,
                  [=, this] {
                      destination->makeDirectory(transferFolder())
                          .onFailed(SftpAsync::context(), SftpAsync::whileAlive(this, [](const SshError& error) {
                                        qInfo().noquote()
                                            << QStringLiteral("El directorio ya existe o no se pudo crear: ") +
                                                   error.text();
                                    }));
                      QFuture<void> write = destination->uploadData(bytes, destinationPath);
                      ticket->follow(destination);
                      write
                          .then(SftpAsync::context(),
                                SftpAsync::whileAlive(this,
                                                      [=, this] {
                                                          m_browser->closeConnections(destination);
                                                          m_browser->refresh();
                                                          NotificationsService::showSnackbar(
                                                              QStringLiteral("Archivo transferido con éxito"));
                                                          qInfo().noquote()
                                                              << QStringLiteral("Archivo transferido con éxito del "
                                                                                "servidor fuente al servidor destino.");
                                                          finish();
                                                      }))
                          .onFailed(SftpAsync::context(), SftpAsync::whileAlive(this, uploadFailed));
                  }))
        .onFailed(SftpAsync::context(), SftpAsync::whileAlive(this, uploadFailed));
}
