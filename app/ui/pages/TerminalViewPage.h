#pragma once

#include <QString>
#include <QWidget>

class ConnectingView;
class QStackedWidget;
class SessionManager;
class TerminalController;
class TerminalView;
class VirtualKeyboardView;
class sshConexionProvider;

// The content of one terminal tab: the on-screen modifier row over either the connecting view or
// the session's live terminal, both reached through the page's TerminalController. Creating the
// page starts the session's connection (from the host record the catalogue loads) unless the
// session is already connected or connecting; the page leaves for the hosts page when the
// session closes and no other tab is left. Going away does not close the session: it lives in the
// session manager. While other hosts keep their tabs, the end or failure of this one leaves the
// user where they are.
class TerminalViewPage : public QWidget {
    Q_OBJECT
public:
    // The host has its session in `sessions` already.
    TerminalViewPage(const QString& hostId, SessionManager& sessions, sshConexionProvider& catalogue,
                     QWidget* parent = nullptr);
    ~TerminalViewPage() override;

    QString hostId() const;
    VirtualKeyboardView* keyboardView() const { return m_keyboardView; }
    TerminalView* terminalView() const { return m_terminalView; }
    ConnectingView* connectingView() const { return m_connecting; }
    // Whether the live terminal (rather than the connecting view) is showing.
    bool showsTerminal() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The terminal takes the keyboard when it is on screen: the user came here to type.
    void focusTerminal();
    void redraw();

    TerminalController* m_controller;
    VirtualKeyboardView* m_keyboardView;
    QStackedWidget* m_body;
    ConnectingView* m_connecting;
    TerminalView* m_terminalView;
};
