#pragma once

#include "models/SftpFileDetails.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SftpTransferTicket;
class SshConnection;

// The session of one saved host's file browser, without any widget: the folder shown, its
// listing, the connections, every file operation and the transfers. It keeps no standing
// connection: every listing and every operation opens its own SSH connection and SFTP channel
// (each on its own worker thread) and closes them when done, so operations started close together
// run side by side and the one that completes last decides what is shown.
//
// It tells the user of outcomes through NotificationsService and asks for local files and folders
// through FileChooser; whoever shows it follows changed() and the transfer signals. The operations
// return futures that finish once the operation has told the user its outcome; nothing here waits
// on them.
class SftpBrowser : public QObject {
    Q_OBJECT
public:
    SftpBrowser(const QString& direccionip, qint64 port, const QString& usuario, const QString& password,
                QObject* parent = nullptr);
    ~SftpBrowser() override;

    const QList<SftpFileDetails>& files() const { return m_files; }
    const std::optional<QString>& currentPath() const { return m_currentPath; }
    // The folder operations apply to: the one shown, "./" before the first listing.
    QString folder() const { return m_currentPath.value_or(QStringLiteral("./")); }
    bool loaded() const { return m_loaded; }
    // The last file name offered to "Crear archivo" was empty.
    bool fileNameError() const { return m_fileNameError; }
    // Listings and operations still under way.
    int pendingWork() const { return m_pending; }

    // "Atrás" on a path: the parent as plain text, never normalised; "./" at the top.
    static QString parentPath(const QString& path);
    static QString joinPath(const QString& folder, const QString& name);
    // The folder every transfer writes into on its destination.
    static QString transferFolder() { return QStringLiteral(".//quelvarDownload"); }
    // The local name of a downloaded or transferred file: the remote path after its last "/";
    // empty when that would leave the chosen folder ("", ".", "..").
    static QString safeLocalName(const QString& remotePath);
    // Where a download is written while it arrives, before the user has chosen its folder.
    static QString downloadScratchFolder();

    // A connected client, or null after a socket failure (already reported to the user). Other
    // failures (authentication, host key) fail the future.
    QFuture<SshConnection*> createClient();
    void closeConnections(SshConnection* client);
    QFuture<void> initSFTP(const QString& path = QStringLiteral("./"));
    // The folder shown, listed again.
    QFuture<void> refresh() { return initSFTP(folder()); }
    QFuture<QString> resolveSymbolicLinkPath(const QString& path);
    QFuture<void> openEntry(const SftpFileDetails& entry);
    QFuture<void> navigateBack();

    // A name typed for a new folder or file in the folder shown; true when it was taken (the
    // question may close).
    bool submitDirectoryName(const QString& text);
    bool submitFileName(const QString& text);
    QFuture<void> createDirectory(const QString& path);
    QFuture<void> createFile(const QString& path);
    QFuture<void> deleteFile(const QString& path);
    QFuture<void> selectAndUploadFile(const QString& folder);
    QFuture<void> uploadFileToServer(const QString& localPath, const QString& remotePath);
    QFuture<void> downloadFileFromServer(const QString& remotePath);
    QFuture<void> transferFileBetweenServers(const QString& sourcePath, const QString& direccionip,
                                             const QString& usuario, const QString& password, qint64 port);
    // Loaded no more; asks whoever shows the browser to leave ("Salir", or no connection).
    void exitBrowser();
    // Stops a running transfer (its "Cancelar"); harmless once it is over.
    void cancelTransfer(int id);

Q_SIGNALS:
    // The listing, the folder or the loaded state changed: what is shown must be drawn again.
    void listingChanged();
    // Anything changed, the work under way included.
    void changed();
    // The browser cannot go on (no connection): whoever shows it should leave.
    void exitRequested();
    // A transfer's line: shown from start to finish (its clean-up included), with its progress.
    void transferStarted(int id, const QString& what);
    void transferProgress(int id, qint64 done, qint64 total);
    void transferRenamed(int id, const QString& what);
    void transferFinished(int id);

private:
    SshConnection* newConnection(const QString& host, qint64 port, const QString& user, const QString& password);
    QFuture<void> withClient(const std::function<QFuture<void>(SshConnection*)>& work,
                             const std::function<void(const QString&)>& onFailure);
    // Registers a transfer and announces its line; returns the id of both.
    int startTransfer(const QString& what, const std::shared_ptr<SftpTransferTicket>& ticket);
    // Ends a transfer's line and its registration; safe to call once the browser is gone.
    std::function<void()> transferEnd(int id, const std::shared_ptr<SftpTransferTicket>& ticket);
    // The second half of a server-to-server transfer: the bytes read from the source go to the
    // destination host.
    void writeTransferredFile(const QByteArray& bytes, const QString& destinationPath, const QString& direccionip,
                              const QString& usuario, const QString& password, qint64 port,
                              const std::shared_ptr<SftpTransferTicket>& ticket, int row,
                              const std::function<void()>& finish);

    QString m_direccionip;
    qint64 m_port;
    QString m_usuario;
    QString m_password;

    QList<SftpFileDetails> m_files;
    std::optional<QString> m_currentPath;
    bool m_loaded = false;
    bool m_fileNameError = false;
    int m_pending = 0;
    int m_nextTransfer = 1;
    QHash<int, std::weak_ptr<SftpTransferTicket>> m_transfers;
};
