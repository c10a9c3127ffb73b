#pragma once

#include "models/Conexiones.h"
#include "platform/interfaces/SshConnectionParams.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class SftpBrowser;
class TerminalProvider;

// A terminal session is shared between the session manager and the tab page that shows it; it
// lives as long as either holds it, and closes its connection when it goes.
using TerminalProviderRef = std::shared_ptr<TerminalProvider>;

// The one owner of the program's SSH sessions, after Konsole's SessionManager: the terminal
// sessions behind the workspace's tabs (one per open host, in tab order) and the file browsers
// of the file page (each with its transfers). Views ask it what is open and tell it what to open
// or close; nothing else keeps a list of sessions. Every kind has the same three verbs (open,
// close, count), and sign-out closes what it cuts off through closeAll(); a further kind (the
// sessions of a jump host, a port forward) joins the same way. One per process, owned by the
// application root; used on the UI thread only (each session's connections run on worker
// threads of their own, see SshConnection).
//
// Every connection of every session starts from sshDefaults(): the known_hosts file, the host-key
// and sign-in questions of the window, the keep-alive period.
class SessionManager : public QObject {
    Q_OBJECT
public:
    explicit SessionManager(QObject* parent = nullptr);
    ~SessionManager() override;

    // What every SSH connection of the program starts from; host, port, user and sign-in are
    // filled in per connection. The window installs its questions here; tests install prompts
    // that answer by themselves.
    static void setSshDefaults(SshConnectionParams defaults);
    static const SshConnectionParams& sshDefaults();
    // Connections of any session still closing on their worker threads.
    static int closingConnectionCount();
    // Blocks until no connection is left on its thread; false when some are still there after
    // `timeoutMs`. For the end of the program, once the manager has gone.
    static bool waitForConnectionsToEnd(int timeoutMs);

    // --- terminal sessions, one per open host ---

    // The open hosts in the order of their tabs; no id occurs twice.
    const QStringList& openHostIds() const { return m_openHostIds; }
    const QMap<QString, TerminalProviderRef>& terminals() const { return m_terminals; }
    // The host's session, or null when the host has none.
    TerminalProviderRef terminal(const QString& hostId) const { return m_terminals.value(hostId); }
    // The host joins the open hosts (last) unless it is there, and gets its session (new and
    // unconnected) unless it has one. Announces when anything was added.
    TerminalProviderRef openTerminal(const QString& hostId);
    // Opening a host from a page: its tab and session as above, then the workspace replaces the
    // page on top.
    void openHost(const Conexiones& host);
    // The host leaves the open hosts and its session goes. A session still running is closed
    // here, quietly: whoever watched it is no longer told about it, so a tab being closed cannot
    // send the user anywhere, and no connection outlives its tab. Always announces.
    void closeTerminal(const QString& hostId);
    // No host other than `hostId` has a tab open.
    bool isOnlyOpenHost(const QString& hostId) const;
    // Terminal sessions that quitting or signing out would cut off: connected, or still
    // connecting. One whose shell has ended, or that never connected, is not counted.
    int liveTerminalCount() const;

    // --- file browsers ---

    // A browser of one host for a file page pane, owned here; the pane gives it back with
    // closeBrowser. Announces.
    SftpBrowser* openBrowser(const QString& host, qint64 port, const QString& user, const QString& password,
                             const SshAuthConfig& auth = {});
    // The pane is done with the browser: work under way (a listing, a transfer) runs to its end
    // and tells its outcome, then the browser goes. Announces when it has gone.
    void closeBrowser(SftpBrowser* browser);
    // Browsers not yet gone, those given back with work under way included.
    int browserCount() const;
    // File transfers running in any browser (uploads, downloads, server-to-server copies).
    int runningTransferCount() const;
    // Quitting: asks every running transfer to stop and clean up after itself. The future ends
    // when none is left running (at once when none runs); the caller bounds how long it waits.
    QFuture<void> cancelAllTransfers();

    // --- everything ---

    // Sign-out: every terminal session closes (quietly, as above) and the open hosts are
    // forgotten. Browsers stay with their panes, which give them back as the file page goes;
    // their transfers run to their end. Announces once, at the end.
    void closeAll();

    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    static void closeQuietly(const TerminalProviderRef& session);
    void browserGone(SftpBrowser* browser);

    QStringList m_openHostIds;
    QMap<QString, TerminalProviderRef> m_terminals;
    QList<QPointer<SftpBrowser>> m_browsers;
};
