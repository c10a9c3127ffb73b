#pragma once

#include "models/SftpFileDetails.h"
#include "platform/interfaces/SshAuthConfig.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class SftpTransfers;
class SshConnection;
template <typename T> class SftpJob;

// The session of one saved host's file browser, without any widget: the folder shown, its
// listing, the connections and every file operation; the uploads, downloads and server-to-server
// copies are its transfers() part. It keeps no standing connection: every listing and every
// operation opens its own SSH connection and SFTP channel (each on its own worker thread) and
// closes them when done, so operations started close together run side by side and the one that
// completes last decides what is shown.
//
// It tells the user of outcomes through NotificationsService; whoever shows it follows changed()
// and leaves on exitRequested(). The operations return futures that finish once the operation
// has told the user its outcome; nothing here waits on them.
class SftpBrowser : public QObject {
    Q_OBJECT
public:
    // `auth`: how this browser's own connections sign in (the password alone by default).
    SftpBrowser(const QString& direccionip, qint64 port, const QString& usuario, const QString& password,
                QObject* parent = nullptr, const SshAuthConfig& auth = {});
    ~SftpBrowser() override;

    const QList<SftpFileDetails>& files() const { return m_files; }
    const std::optional<QString>& currentPath() const { return m_currentPath; }
    // Whether this browser shows a listing of `host`:`port` as `user`.
    bool listsHost(const QString& host, qint64 port, const QString& user) const;
    // The folder operations apply to: the one shown, "./" before the first listing.
    QString folder() const { return m_currentPath.value_or(QStringLiteral("./")); }
    bool loaded() const { return m_loaded; }
    // The last file name offered to "Crear archivo" was empty.
    bool fileNameError() const { return m_fileNameError; }
    // Listings, operations and transfers still under way.
    int pendingWork() const { return m_pending; }
    SftpTransfers* transfers() const { return m_transfers; }

    // "Atrás" on a path: the parent as plain text, never normalised; "./" at the top.
    static QString parentPath(const QString& path);
    static QString joinPath(const QString& folder, const QString& name);

    // A connection not yet opened, to this browser's host or to another; it is aborted with the
    // browser.
    SshConnection* newConnection();
    SshConnection* newConnection(const QString& host, qint64 port, const QString& user, const QString& password,
                                 const SshAuthConfig& auth);
    // A connected client, or null after a socket failure (already reported to the user). Other
    // failures (authentication, host key) fail the future.
    QFuture<SshConnection*> createClient();
    void closeConnections(SshConnection* client);
    // `work` on a client of its own, counted in pendingWork() and closed afterwards. A socket
    // failure leaves the browser; any other failure, of the connection or of the work, goes to
    // `onFailure` with its text.
    QFuture<void> withClient(const std::function<QFuture<void>(SshConnection*)>& work,
                             const std::function<void(const QString&)>& onFailure);

    // Lists `path`. A folder of more entries than a listing reads shows those it read, with the
    // notice listingCutShort().
    QFuture<void> initSFTP(const QString& path = QStringLiteral("./"));
    static QString listingCutShort();
    // The folder shown, listed again.
    QFuture<void> refresh() { return initSFTP(folder()); }
    QFuture<QString> resolveSymbolicLinkPath(const QString& path);
    QFuture<void> openEntry(const SftpFileDetails& entry);
    QFuture<void> navigateBack();

    // A name typed for a new folder or file in the folder shown; true when it was taken (the
    // question may close).
    bool submitDirectoryName(const QString& text);
    bool submitFileName(const QString& text);
    // What the file-name question shows beside its field when an empty name was refused.
    static QString emptyFileNameNotice() { return QStringLiteral("El nombre del archivo no puede estar vacío"); }
    QFuture<void> createDirectory(const QString& path);
    QFuture<void> createFile(const QString& path);
    QFuture<void> deleteFile(const QString& path);
    // Loaded no more; asks whoever shows the browser to leave ("Salir", or no connection).
    void exitBrowser();

Q_SIGNALS:
    // The listing, the folder or the loaded state changed: what is shown must be drawn again.
    void listingChanged();
    // Anything changed, the work under way included.
    void changed();
    // The browser cannot go on (no connection): whoever shows it should leave.
    void exitRequested();

private:
    template <typename T> friend class SftpJob;

    QString m_direccionip;
    qint64 m_port;
    QString m_usuario;
    QString m_password;
    SshAuthConfig m_auth;

    QList<SftpFileDetails> m_files;
    std::optional<QString> m_currentPath;
    bool m_loaded = false;
    bool m_fileNameError = false;
    int m_pending = 0;
    SftpTransfers* m_transfers;
};
