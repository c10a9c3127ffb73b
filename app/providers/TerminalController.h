#pragma once

#include "providers/SessionManager.h"

#include "platform/terminal/KeyboardMode.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class TerminalEmulator;
class VirtualKeyboard;
class sshConexionProvider;

// What one terminal tab page asks of its host's session, after Konsole's one controller per view:
// it starts the connection from the host record the catalogue loads, turns the page's keys into
// the session's bytes, and drops the host from the session manager when the session ends or
// fails. It is the page's only way to the SSH session and the emulator behind it. Going away does
// not close the session: the session manager holds it.
class TerminalController : public QObject {
    Q_OBJECT
public:
    using KeyTranslator =
        std::function<QByteArray(int key, Qt::KeyboardModifiers modifiers, KeyboardMode mode, const QString& text)>;

    // The host must have its session in `sessions` already (SessionManager::openTerminal).
    TerminalController(const QString& hostId, SessionManager& sessions, sshConexionProvider& catalogue,
                       QObject* parent = nullptr);
    ~TerminalController() override;

    QString hostId() const { return m_hostId; }
    TerminalProvider& session() const { return *m_session; }
    // The emulator the page's terminal widget paints and types into.
    TerminalEmulator* emulator() const;
    // The on-screen modifiers of the session.
    VirtualKeyboard& keyboard() const;
    // A key press the widget's own shortcuts left over, with the on-screen modifiers joined, as
    // the bytes the remote program expects in the emulator's present modes.
    KeyTranslator keyTranslator() const;
    // The live terminal (rather than "connecting") is what the page shows.
    bool isConnected() const;

    // Starts the session's connection unless another page already has (connected or still on
    // its way): its announcements bring this page along.
    void start();

Q_SIGNALS:
    // The session changed: the page draws itself again.
    void changed();
    // The host has left the open hosts (its session ended, failed or never found its record);
    // `wasLast`: no other tab is left, so the workspace should make way for the hosts page.
    void left(bool wasLast);

private:
    void sessionChanged();
    // The tab goes (once): its host leaves the session manager.
    void leave();
    void dropHost();

    QString m_hostId;
    TerminalProviderRef m_session;
    SessionManager& m_sessions;
    sshConexionProvider& m_catalogue;
    bool m_left = false;
};
