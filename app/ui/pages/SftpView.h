#pragma once

#include "models/Conexiones.h"
#include "models/SftpFileDetails.h"
#include "providers/SftpBrowser.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AuthProvider;
class QListWidget;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolButton;
class SessionManager;
class SftpProgressPanel;
class sshConexionProvider;

// The page of one saved host's files: its layout, the taps, presses and menus, and the drawing of
// what its SftpBrowser holds (the folder's listing and the running transfers). Everything the page
// does to the host is the browser's work.
class SftpView : public QWidget {
    Q_OBJECT
public:
    static constexpr int longPressMs = 500;
    static constexpr int dividerIndent = 72;

    // The browser is `sessions`' and goes back to it with the page. `catalogue` and `auth` may be
    // null (no transfer destinations then). `signIn`: how the browser's connections sign in (the
    // password alone by default).
    SftpView(SessionManager& sessions, const QString& direccionip, qint64 port, const QString& usuario,
             const QString& password, std::function<void()> onExit, sshConexionProvider* catalogue = nullptr,
             const AuthProvider* auth = nullptr, QWidget* parent = nullptr, const SshAuthConfig& signIn = {});
    ~SftpView() override;

    SftpBrowser* session() const { return m_browser; }
    // What the page shows, as its browser holds it.
    const QList<SftpFileDetails>& files() const { return m_browser->files(); }
    const std::optional<QString>& currentPath() const { return m_browser->currentPath(); }
    bool loaded() const { return m_browser->loaded(); }
    int pendingWork() const { return m_browser->pendingWork(); }
    QPoint tapPosition() const { return m_tapPosition; }

    // The pane is done with this browser. Leaving a browser closes nothing: it leaves the window
    // at once, lets the work under way run to its end (the outcomes are still told), and goes
    // when the last of it has ended.
    void retire();

    // Entry menu and its actions.
    void onFileLongPress(const SftpFileDetails& entry);
    QMenu* entryMenu() const;
    void handleMenuAction(const std::optional<QString>& key, const SftpFileDetails& entry);

    void onAddDirectoryButtonPressed();
    void onAddFileButtonPressed();
    void confirmDelete(const SftpFileDetails& entry);
    void _mostrarListaConexiones(const QString& sourcePath);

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
    void followTransfers();
    // Lists the folder again when a transfer has put a file on this page's host.
    void followDeliveries();
    void leave();

    QPointer<SessionManager> m_sessions;
    // Null only once the session manager has gone before the page.
    QPointer<SftpBrowser> m_browser;
    std::function<void()> m_onExit;
    sshConexionProvider* m_catalogue;
    const AuthProvider* m_auth;

    QPoint m_tapPosition;
    QStackedWidget* m_body = nullptr;
    QWidget* m_toolbar = nullptr;
    QList<QToolButton*> m_toolButtons;
    QListWidget* m_list = nullptr;
    SftpProgressPanel* m_progress = nullptr;
    // The browser's transfer ids and the progress lines that show them.
    QHash<int, int> m_transferRows;
    QPointer<QMenu> m_menu;
    QTimer* m_longPress = nullptr;
    int m_pressedRow = -1;
    bool m_longPressFired = false;
    bool m_retired = false;
};
