#pragma once

#include "platform/interfaces/SshConnectionParams.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class SshConnection;
class TerminalEmulator;
class VirtualKeyboard;
template <typename T> class QPromise;

// One interactive SSH shell bound to one terminal emulator: the emulator shows the shell's
// output and sends what the user types (already translated to bytes) to the shell.
//
// States: New (neither flag), Connecting (an attempt runs), Connected (isConnected), Failed
// (neither flag, after an attempt failed), Closed (isClosed: the shell ended or closeConnection
// ran). A failed or closed session may be started again. The connection is the session's own:
// dropping the last reference to the session ends it.
//
// A shell that ends because the connection was lost (not a plain exit) is told to the user in an
// error notice with the reason, since the tab that showed it goes away.
//
// Beyond the plain wiring, the remote pseudo-terminal follows the emulator's size: whenever the
// view resizes the emulator, the new size goes to the server (a full-screen program drawn for
// 80x24 inside a bigger view would otherwise stay small). A session whose emulator was never
// shown asks for 80x24.
class TerminalProvider : public QObject {
    Q_OBJECT
public:
    explicit TerminalProvider(QObject* parent = nullptr);
    ~TerminalProvider() override;

    // A new session, owned by whoever holds the reference. It is deleted from the event loop
    // when one runs, so the last holder may let go from inside one of the session's own signals.
    static std::shared_ptr<TerminalProvider> create();

    TerminalEmulator& terminal() const { return *m_terminal; }
    // The on-screen modifiers of this session; the page that shows it uses them as the key translation.
    VirtualKeyboard& keyboard() const { return *m_keyboard; }
    bool isConnected() const { return m_isConnected; }
    bool isClosed() const { return m_isClosed; }
    // An attempt started by initTerminal has not ended yet.
    bool isConnecting() const { return m_attempt != nullptr; }
    // The tab page marks a session it gave up on.
    void setConnected(bool connected);
    // The SSH connection (TCP and SSH session), while there is one.
    SshConnection* client() const { return m_client; }
    // Whether the shell channel is open.
    bool hasShell() const { return m_hasShell; }

    // Decides whether a failed attempt puts the hosts page on top. Without a rule it always does;
    // the catalogue gives its sessions one, so that the failure of one tab does not take the user
    // away from the tabs that still work.
    using LeaveRule = std::function<bool()>;
    void setLeavesForHostsPage(LeaveRule rule);
    // What "Reconectar" on the notice of a dropped connection does: opens the host again in a
    // new tab. Without it the notice has no such button.
    void setReconnect(std::function<void()> reconnect);

    // Connects to `host`:`port` as `user` from SessionManager::sshDefaults(), signing in as `auth`
    // says (the password alone by default, with `password`), and starts the shell. Completes when
    // the shell runs. On failure: the connection is closed, "Error: <text>" is written into the
    // terminal, the hosts page is put on top (as the leave rule allows), an error notice shows
    // the text, observers are told and the returned future fails with SshError(text). Refused
    // (the future fails at once, nothing else happens) while an attempt runs or the shell is up.
    QFuture<void> initTerminal(const QString& host, const QString& password, qint64 port, const QString& user,
                               const SshAuthConfig& auth = {}, std::vector<SshConnectionParams> jumps = {});
    // Ends the session: closes the shell and the connection (an attempt under way is cancelled
    // without any of its failure steps), then sets isConnected false and isClosed true and tells
    // observers. Completes once the socket is closed.
    QFuture<void> closeConnection();

    void notifyListeners() { Q_EMIT changed(); }

    static QString refusedText() { return QStringLiteral("La sesión ya tiene una conexión en curso"); }
    // The notice of a shell that ended because its connection was lost; `reason` is the SSH
    // layer's account of the loss.
    static QString connectionLostText(const QString& host, quint16 port, const QString& reason);

Q_SIGNALS:
    void changed();

private:
    using Promise = std::shared_ptr<QPromise<void>>;

    void shellReady(quint64 attempt);
    void attemptFailed(quint64 attempt, const QString& text);
    void finishAttempt(quint64 attempt, const QString& failure);
    // `reason` is empty for a plain end of the shell, otherwise what broke the connection.
    void shellEnded(const QString& reason);
    void wireShell();
    void unwireShell();
    // Starts closing the connection (if any) and forgets it; the future ends when its socket is closed.
    QFuture<void> releaseClient();
    void flushEarlyOutput();

    std::unique_ptr<TerminalEmulator> m_terminal;
    std::unique_ptr<VirtualKeyboard> m_keyboard;
    SshConnection* m_client = nullptr;
    bool m_hasShell = false;
    bool m_isConnected = false;
    bool m_isClosed = false;

    // The attempt under way; its number tells a late answer of an older attempt from a current one.
    Promise m_attempt;
    quint64 m_attemptNumber = 0;
    // Output and the end of the shell can arrive before the attempt has wired the shell up.
    QByteArray m_earlyOutput;
    bool m_endedEarly = false;
    QString m_earlyEndReason;
    // Where the current or last attempt connects to, for the notice of a lost connection.
    QString m_host;
    quint16 m_port = 0;
    LeaveRule m_leavesForHostsPage;
    std::function<void()> m_reconnect;
    QMetaObject::Connection m_typed;
    QMetaObject::Connection m_resized;
    // Runs a while after output arrived: the emulator then gives back what a burst grew.
    QTimer m_outputSettled;
};
