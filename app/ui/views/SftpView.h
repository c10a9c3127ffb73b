#pragma once

#include "models/Conexiones.h"
#include "models/SftpFileDetails.h"

#include <QFuture>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AuthProvider;
class QLabel;
class QListWidget;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolButton;
class SftpProgressPanel;
class SftpTransferTicket;
class SshConnection;
class sshConexionProvider;

// The browser of one saved host's files. It keeps no standing connection: every listing and
// every operation opens its own SSH connection and SFTP channel (each on its own worker thread)
// and closes them when done, so operations started close together run side by side and the one
// that completes last decides what is shown.
//
// The operations return futures that finish once the operation has told the user its outcome;
// the page itself never waits on them.
class SftpView : public QWidget {
    Q_OBJECT
public:
    static constexpr int longPressMs = 500;
    static constexpr int dividerIndent = 72;

    // `catalogue` and `auth` may be null (no transfer destinations then).
    SftpView(const QString& direccionip, qint64 port, const QString& usuario, const QString& password,
             std::function<void()> onExit, sshConexionProvider* catalogue = nullptr, const AuthProvider* auth = nullptr,
             QWidget* parent = nullptr);
    ~SftpView() override;

    const QList<SftpFileDetails>& files() const { return m_files; }
    const std::optional<QString>& currentPath() const { return m_currentPath; }
    bool loaded() const { return m_loaded; }
    bool fileNameError() const { return m_fileNameError; }
    QPoint tapPosition() const { return m_tapPosition; }
    // Listings and operations still under way.
    int pendingWork() const { return m_pending; }

    // The pane is done with this browser. Leaving a browser closes nothing: it leaves the window
    // at once, lets the work under way run to its end (the outcomes are still told), and goes
    // when the last of it has ended.
    void retire();

    // "Atrás" on a path: the parent as plain text, never normalised; "./" at the top.
    static QString parentPath(const QString& path);
    static QString joinPath(const QString& folder, const QString& name);

    // A connected client, or null after a socket failure (already reported to the user). Other
    // failures (authentication, host key) fail the future.
    QFuture<SshConnection*> createClient();
    QFuture<void> initSFTP(const QString& path = QStringLiteral("./"));
    QFuture<QString> resolveSymbolicLinkPath(const QString& path);
    QFuture<void> openEntry(const SftpFileDetails& entry);
    QFuture<void> navigateBack();
    void closeConnections(SshConnection* client);

    // Entry menu and its actions.
    void onFileLongPress(const SftpFileDetails& entry);
    QMenu* entryMenu() const;
    void handleMenuAction(const std::optional<QString>& key, const SftpFileDetails& entry);

    void onAddDirectoryButtonPressed();
    // True when the dialog may close.
    bool _submitDirectoryName(const QString& text);
    QFuture<void> createDirectory(const QString& path);
    void onAddFileButtonPressed();
    bool _submitFileName(const QString& text);
    QFuture<void> createFile(const QString& path);
    void confirmDelete(const SftpFileDetails& entry);
    QFuture<void> deleteFile(const QString& path);
    QFuture<void> selectAndUploadFile(const QString& folder);
    QFuture<void> uploadFileToServer(const QString& localPath, const QString& remotePath);
    QFuture<void> downloadFileFromServer(const QString& remotePath);
    void _mostrarListaConexiones(const QString& sourcePath);
    QFuture<void> transferFileBetweenServers(const QString& sourcePath, const QString& direccionip,
                                             const QString& usuario, const QString& password, qint64 port);

    // The folder every transfer writes into on its destination.
    static QString transferFolder() { return QStringLiteral(".//quelvarDownload"); }
    // The local name of a downloaded or transferred file: the remote path after its last "/";
    // empty when that would leave the chosen folder ("", ".", "..").
    static QString safeLocalName(const QString& remotePath);
    // Where a download is written while it arrives, before the user has chosen its folder.
    static QString downloadScratchFolder();

    QToolButton* toolbarButton(int index) const;
    QListWidget* list() const { return m_list; }
    SftpProgressPanel* progressPanel() const { return m_progress; }

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void redraw();
    void exitBrowser();
    SshConnection* newConnection(const QString& host, qint64 port, const QString& user, const QString& password);
    // The second half of a server-to-server transfer: the bytes read from the source go to the
    // destination host.
    void writeTransferredFile(const QByteArray& bytes, const QString& destinationPath, const QString& direccionip,
                              const QString& usuario, const QString& password, qint64 port,
                              const std::shared_ptr<SftpTransferTicket>& ticket,
                              const std::function<void(qint64, qint64)>& progress, const std::function<void()>& finish);
    QFuture<void> withClient(const std::function<QFuture<void>(SshConnection*)>& work,
                             const std::function<void(const QString&)>& onFailure);

    QString m_direccionip;
    qint64 m_port;
    QString m_usuario;
    QString m_password;
    std::function<void()> m_onExit;
    sshConexionProvider* m_catalogue;
    const AuthProvider* m_auth;

    QList<SftpFileDetails> m_files;
    std::optional<QString> m_currentPath;
    bool m_loaded = false;
    bool m_fileNameError = false;
    QPoint m_tapPosition;
    int m_pending = 0;

    QStackedWidget* m_body = nullptr;
    QWidget* m_toolbar = nullptr;
    QList<QToolButton*> m_toolButtons;
    QListWidget* m_list = nullptr;
    SftpProgressPanel* m_progress = nullptr;
    QPointer<QMenu> m_menu;
    QTimer* m_longPress = nullptr;
    int m_pressedRow = -1;
    bool m_longPressFired = false;
};
