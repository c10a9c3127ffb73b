/*
 * Runs uploads, downloads and server-to-server copies as chains of futures on connections taken
 * from the browser. A transfer first gets a ticket and a line id, then makes its request, then
 * lets the ticket follow the connection; its end removes the line and ends the ticket. A download
 * goes to a scratch file and is moved afterwards, while a copy has a reading and a writing half
 * that share one ServerCopy, and the half that settles last reports the outcome. Failures reach
 * the user as notices.
 */
#include "providers/SftpTransfers.h"

#include "models/AppError.h"
#include "platform/ssh/SftpCopyPipe.h"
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
#include "services/TransferRegistry.h"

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
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole string. "/srv/a.txt" gives
    // "a.txt", while "/srv/" gives an empty name, which the download refuses.
    const QString name = remotePath.mid(remotePath.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

QString SftpTransfers::keptBothName(const QString& folder, const QString& name)
{
    // The number goes before the extension; a name that starts with its only dot has none.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "foto.jpg" becomes "foto (1).jpg" and "a.tar.gz" becomes "a.tar (1).gz"; ".bashrc" has its
    // dot at 0, so it stays whole and becomes ".bashrc (1)".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
        // exists() follows links and is false when the target is gone, so without isSymLink() a
        // name held by a dangling link would count as free.
        const QFileInfo info(SftpBrowser::joinPath(folder, candidate));
        if (!info.exists() && !info.isSymLink())
            return candidate;
    }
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
    // A program with no chooser installed behaves as if the user had picked nothing: a notice, and
    // no transfer is registered.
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
    // The map holds a weak pointer, so it does not keep a ticket alive past its transfer. It is
    // filled before the signal, so a slot that cancels straight from transferStarted already finds
    // the ticket.
    m_transfers.insert(id, ticket);
    Q_EMIT transferStarted(id, what);
    return id;
}

void SftpTransfers::cancelTransfer(int id)
{
    // An id that is unknown or already over yields an empty weak pointer, whose lock() is null, so
    // nothing happens.
    if (const std::shared_ptr<SftpTransferTicket> live = m_transfers.value(id).lock())
        live->cancel();
}

// The end of a transfer's line: told even when the browser is gone by then (nothing listens).
std::function<void()> SftpTransfers::transferEnd(int id, const std::shared_ptr<SftpTransferTicket>& ticket)
{
    // The closure owns the ticket but merely watches this object. The id leaves the map before the
    // signal, so a slot that cancels from transferFinished no longer reaches the ended transfer.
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
            // The cancel may come before the client is handed over, when the ticket follows no
            // connection yet. The flag is then its one trace, so it is tested before a request is
            // made.
            if (ticket->cancelled())
                return SftpAsync::failed(SshError(SshTexts::transferCancelled(), SshError::Kind::Cancelled));
            connect(ssh, &SshConnection::transferProgress, this,
                    [this, id](qint64 done, qint64 total) { Q_EMIT transferProgress(id, done, total); });
            // The request comes before follow(), which passes on a cancel that has already
            // happened and must find a transfer to stop.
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
    // A random name keeps simultaneous downloads apart, even two of the same remote file.
    const QString scratch = scratchFolder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QPointer<SftpBrowser> self(m_browser);
    // Shared by the success, failure and give-up paths. It captures no raw pointer to this object,
    // so it can run after the browser is gone, skipping just the closing of the connection.
    // Removing a scratch file that has already been moved away simply returns false.
    const auto end = [self, job, ssh, scratch, finishLine = transferEnd(id, ticket)] {
        QFile::remove(scratch);
        if (self)
            self->closeConnections(ssh);
        finishLine();
        job->end();
    };
    const auto fail = [self, end](const QString& error) {
        // The notice depends on a living browser but the clean-up does not, so end() stays outside
        // the condition.
        if (self)
            NotificationsService::showSnackbarError(QStringLiteral("Error al descargar archivo: ") + error);
        end();
    };
    QFuture<qint64> download = ssh->downloadToFile(remotePath, scratch);
    ticket->follow(ssh);
    // Unlike the chains of a server copy, this one is not bound to the life of this object, so the
    // clean-up still runs when the browser closes during the download.
    download
        .then(SftpAsync::context(),
              [self, remotePath, scratch, ticket, end, fail](qint64) {
                  // A cancel can arrive after the last byte, when the download itself has
                  // succeeded; this test keeps the folder dialog from opening for it.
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
                  QString target = SftpBrowser::joinPath(*folder, name);
                  if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) {
                      // The chooser cannot be null here, since the folder came from it. Replace
                      // leaves the target as it is, KeepBoth swaps in a free name, and Cancel ends
                      // without a notice.
                      switch (chooser->askAboutExisting(name)) {
                      case FileChooser::ExistingFile::Replace:
                          break;
                      case FileChooser::ExistingFile::KeepBoth:
                          target = SftpBrowser::joinPath(*folder, keptBothName(*folder, name));
                          break;
                      case FileChooser::ExistingFile::Cancel:
                          end();
                          return;
                      }
                  }
                  // This inner future is not handed back to the outer chain, so it has its own
                  // handler: the move fails with AppError here, the download with SshError below.
                  // The shared flag lets a cancel reach the move, which runs on no connection.
                  LocalFileMove::move(scratch, target, ticket->localCancel())
                      .then(SftpAsync::context(),
                            [end] {
                                NotificationsService::showSnackbar(QStringLiteral("Archivo descargado"));
                                end();
                            })
                      .onFailed(SftpAsync::context(), [fail](const AppError& error) { fail(error.text()); });
              })
        .onFailed(SftpAsync::context(), [fail](const SshError& error) { fail(error.text()); });
    // The future tells that the download is over, not how it went: failure and success both finish
    // through job->end().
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
    // The continuations of both halves hold this record, which carries their results to
    // settleCopy.
    auto copy = std::make_shared<ServerCopy>();
    copy->pipe = std::make_shared<SftpCopyPipe>();
    // Stored instead of called by one half, because either may settle last; settleCopy takes it
    // out and runs it.
    copy->finish = [job, finishLine = transferEnd(id, ticket)] {
        finishLine();
        job->end();
    };

    // The bytes go from the source to the destination as they are read, through a pipe of fixed
    // size: the destination is contacted once the source file is open, and both connections run
    // together until the copy ends.
    SshConnection* source = m_browser->newConnection();
    // Kept so that it can be disconnected when writing starts; otherwise both connections would
    // report progress under the same id.
    copy->sourceProgress = connect(source, &SshConnection::transferProgress, this,
                                   [this, id](qint64 done, qint64 total) { Q_EMIT transferProgress(id, done, total); });
    QFuture<qint64> read = source->copyToPipe(sourcePath, copy->pipe);
    ticket->follow(source);
    read.then(SftpAsync::context(), SftpAsync::whileAlive(this,
                                                          [=, this](qint64) {
                                                              // Set before settleCopy is called, since that
                                                              // returns early while this flag is false.
                                                              copy->readSettled = true;
                                                              m_browser->closeConnections(source);
                                                              settleCopy(copy, ticket);
                                                          }))
        .onFailed(SftpAsync::context(), SftpAsync::whileAlive(this, [=, this](const SshError& error) {
                      // Failing the pipe ends the destination's wait for bytes that will not come,
                      // and lets settleCopy ask which side failed.
                      copy->pipe->fail(SftpCopyPipe::Side::Source, error.text());
                      copy->readSettled = true;
                      copy->readError = error.text();
                      m_browser->closeConnections(source);
                      settleCopy(copy, ticket);
                  }));
    copy->pipe->opened()
        .then(SftpAsync::context(),
              SftpAsync::whileAlive(this,
                                    [=, this](qint64) {
                                        // The read may have failed by the time this runs. With no
                                        // destination started, settleCopy has then already told
                                        // the outcome, and a connection opened now would serve a
                                        // finished copy.
                                        if (copy->readError)
                                            return;
                                        disconnect(copy->sourceProgress);
                                        Q_EMIT transferRenamed(id, what + QStringLiteral(" (escritura)"));
                                        writeTransferredFile(copy, destinationPath, direccionip, usuario, password,
                                                             port, auth, ticket, id);
                                    }))
        .onFailed(SftpAsync::context(), [](const SshError&) {}); // told by the read itself
    return job->future();
}

// Connects, asks for the folder, then uploads from the pipe. Success, a cancel and a failure to
// connect or upload each set writeSettled and call settleCopy; a path that left this out would
// keep the copy open.
void SftpTransfers::writeTransferredFile(const std::shared_ptr<ServerCopy>& copy, const QString& destinationPath,
                                         const QString& direccionip, const QString& usuario, const QString& password,
                                         qint64 port, const SshAuthConfig& auth,
                                         const std::shared_ptr<SftpTransferTicket>& ticket, int id)
{
    SshConnection* destination = m_browser->newConnection(direccionip, port, usuario, password, auth);
    // Set before connecting: from here settleCopy waits for the write half, so a read error during
    // sign-in does not finish the copy while this connection is still in use.
    copy->destinationStarted = true;
    // Stored for settleCopy, because the file counts as delivered once both halves have ended
    // without an error.
    copy->delivered = [=, this] {
        // Another pane may list the destination.
        TransferRegistry::instance().announceDelivery(direccionip, port, usuario, m_browser);
    };
    connect(destination, &SshConnection::transferProgress, this,
            [this, id](qint64 done, qint64 total) { Q_EMIT transferProgress(id, done, total); });
    // The pipe is failed first so that the source stops feeding a destination that no longer
    // reads; its read then settles as well and the copy can finish.
    const auto writeFailed = [=, this](const SshError& error) {
        copy->pipe->fail(SftpCopyPipe::Side::Destination, error.text());
        copy->writeSettled = true;
        copy->writeError = error.text();
        m_browser->closeConnections(destination);
        settleCopy(copy, ticket);
    };
    destination->connectToHost()
        .then(SftpAsync::context(),
              SftpAsync::whileAlive(
                  this,
                  [=, this] {
                      // A cancel while connecting reached no request of this connection yet.
                      if (ticket->cancelled()) {
                          writeFailed(SshError(SshTexts::transferCancelled(), SshError::Kind::Cancelled));
                          return;
                      }
                      // A failure here is logged and does not stop the copy, since the folder
                      // exists already after an earlier one.
                      destination->makeDirectory(transferFolder())
                          .onFailed(SftpAsync::context(), SftpAsync::whileAlive(this, [](const SshError& error) {
                                        qInfo().noquote()
                                            << QStringLiteral("El directorio ya existe o no se pudo crear: ") +
                                                   error.text();
                                    }));
                      // The upload's future is not returned to the outer chain, so its errors are
                      // handled here and those of connecting by the last handler below.
                      destination->uploadFromPipe(copy->pipe, destinationPath)
                          .then(SftpAsync::context(),
                                SftpAsync::whileAlive(this,
                                                      [=, this] {
                                                          copy->writeSettled = true;
                                                          m_browser->closeConnections(destination);
                                                          settleCopy(copy, ticket);
                                                      }))
                          .onFailed(SftpAsync::context(), SftpAsync::whileAlive(this, writeFailed));
                      // From here a cancel reaches the source and the destination together.
                      ticket->follow(destination);
                  }))
        .onFailed(SftpAsync::context(), SftpAsync::whileAlive(this, writeFailed));
}

void SftpTransfers::settleCopy(const std::shared_ptr<ServerCopy>& copy,
                               const std::shared_ptr<SftpTransferTicket>& ticket)
{
    // Without a destination, the write half counts as done just when the read failed. A small file
    // may be read fully before the destination starts: readSettled is true, readError is empty, so
    // this is false and the copy waits.
    const bool destinationDone = copy->destinationStarted ? copy->writeSettled : bool(copy->readError);
    if (!copy->readSettled || !destinationDone || !copy->finish)
        return;
    // Taking finish out empties it, so a later call returns above and the outcome is told once.
    const auto finish = std::exchange(copy->finish, {});
    if (!copy->readError && !copy->writeError) {
        m_browser->refresh();
        // delivered is set at this point: with no read error, the test above passes only after a
        // destination was started and settled.
        copy->delivered();
        NotificationsService::showSnackbar(QStringLiteral("Archivo transferido con éxito"));
        qInfo().noquote() << QStringLiteral("Archivo transferido con éxito del servidor fuente al servidor destino.");
    } else if (ticket->cancelled()) {
        // Tested before the sides, because a cancel makes the halves fail too and would otherwise
        // be shown as an ordinary error.
        NotificationsService::showSnackbarError(QStringLiteral("Error al descargar el archivo del servidor fuente: ") +
                                                SshTexts::transferCancelled());
    } else if (copy->pipe->failedSide() == SftpCopyPipe::Side::Source || !copy->destinationStarted) {
        // With no destination started the failure can only be the read's, whatever side the pipe
        // names.
        NotificationsService::showSnackbarError(QStringLiteral("Error al descargar el archivo del servidor fuente: ") +
                                                copy->readError.value_or(QString()));
    } else {
        NotificationsService::showSnackbarError(QStringLiteral("Error al subir el archivo al servidor destino: ") +
                                                copy->writeError.value_or(QString()));
    }
    finish();
}
