#pragma once

#include "platform/interfaces/SshAuthConfig.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class SftpBrowser;
class SftpCopyPipe;
class SftpTransferTicket;

// The transfers of one file browser, without any widget: uploads, downloads and copies from its
// host to another. Each runs on connections of its own, counts in the browser's pendingWork(),
// holds a ticket in the process-wide transfer registry while it runs (so quitting can cancel it)
// and is announced as a line with its progress, which whoever shows the browser draws and may
// cancel. It asks for local files and folders through FileChooser and tells the user of outcomes
// through NotificationsService. Owned by its browser and gone with it.
class SftpTransfers : public QObject {
    Q_OBJECT
public:
    explicit SftpTransfers(SftpBrowser* browser);

    // The folder every server-to-server copy writes into on its destination.
    static QString transferFolder() { return QStringLiteral(".//quelvarDownload"); }
    // The local name of a downloaded file: the remote path after its last "/"; empty when that
    // would leave the chosen folder ("", ".", "..").
    static QString safeLocalName(const QString& remotePath);
    // The name "keep both" gives a download whose name `folder` already holds: "nombre (1).ext",
    // or the first number not taken there.
    static QString keptBothName(const QString& folder, const QString& name);
    // Where a download is written while it arrives, before the user has chosen its folder.
    static QString downloadScratchFolder();

    QFuture<void> selectAndUploadFile(const QString& folder);
    QFuture<void> uploadFileToServer(const QString& localPath, const QString& remotePath);
    // Reads the file, asks for the folder, and, when the folder holds that name already, whether
    // to replace it, keep both or give up (FileChooser::askAboutExisting).
    QFuture<void> downloadFileFromServer(const QString& remotePath);
    // The destination signs in as `auth` says (the password alone by default).
    QFuture<void> transferFileBetweenServers(const QString& sourcePath, const QString& direccionip,
                                             const QString& usuario, const QString& password, qint64 port,
                                             const SshAuthConfig& auth = {});
    // Stops a running transfer (its "Cancelar"); harmless once it is over.
    void cancelTransfer(int id);

Q_SIGNALS:
    // A transfer's line: shown from start to finish (its clean-up included), with its progress.
    void transferStarted(int id, const QString& what);
    void transferProgress(int id, qint64 done, qint64 total);
    void transferRenamed(int id, const QString& what);
    void transferFinished(int id);

private:
    // Registers a transfer and announces its line; returns the id of both.
    int startTransfer(const QString& what, const std::shared_ptr<SftpTransferTicket>& ticket);
    // Ends a transfer's line and its registration; safe to call once the browser is gone.
    std::function<void()> transferEnd(int id, const std::shared_ptr<SftpTransferTicket>& ticket);
    // One copy between servers under way: the pipe between its two connections and what each
    // half ended with.
    struct ServerCopy {
        std::shared_ptr<SftpCopyPipe> pipe;
        QMetaObject::Connection sourceProgress;
        bool destinationStarted = false;
        bool readSettled = false;
        bool writeSettled = false;
        std::optional<QString> readError;
        std::optional<QString> writeError;
        std::function<void()> delivered;
        std::function<void()> finish; // empty once the outcome was told
    };
    // The destination half: the bytes coming out of the pipe go to the destination host.
    void writeTransferredFile(const std::shared_ptr<ServerCopy>& copy, const QString& destinationPath,
                              const QString& direccionip, const QString& usuario, const QString& password, qint64 port,
                              const SshAuthConfig& auth, const std::shared_ptr<SftpTransferTicket>& ticket, int id);
    // Once both halves are over: one notice for the whole copy. A failure is told as the side's
    // where it began (the other half only stopped because of it).
    void settleCopy(const std::shared_ptr<ServerCopy>& copy, const std::shared_ptr<SftpTransferTicket>& ticket);

    SftpBrowser* m_browser;
    int m_nextTransfer = 1;
    QHash<int, std::weak_ptr<SftpTransferTicket>> m_transfers;
};
