#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class ConnectingView;
class QStackedWidget;
class TerminalProvider;
class TerminalView;
class VirtualKeyboardView;
class sshConexionProvider;

// The content of one terminal tab: the on-screen modifier row over either the connecting view or
// the session's live terminal. Creating the page starts the session's connection (from the host
// record the catalogue loads) unless the session is already connected or connecting; the page
// leaves for the hosts page when the session closes, and drops the host from the catalogue then
// and when the connection fails. Going away does not close the session: it lives in the catalogue.
// While other hosts keep their tabs, the end or failure of this one leaves the user where they are.
class TerminalViewPage : public QWidget {
    Q_OBJECT
public:
    TerminalViewPage(const QString& hostId, std::shared_ptr<TerminalProvider> terminalProvider,
                     sshConexionProvider& catalogue, QWidget* parent = nullptr);
    ~TerminalViewPage() override;

    QString hostId() const { return m_hostId; }
    TerminalProvider& terminalProvider() const { return *m_session; }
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
    void startConnection();
    void sessionChanged();
    // The tab goes (once): its host leaves the catalogue; the last tab leaves for the hosts page.
    void leaveWithoutSession();
    void dropHost();
    void redraw();

    QString m_hostId;
    std::shared_ptr<TerminalProvider> m_session;
    sshConexionProvider& m_catalogue;
    VirtualKeyboardView* m_keyboardView;
    QStackedWidget* m_body;
    ConnectingView* m_connecting;
    TerminalView* m_terminalView;
    bool m_left = false;
};
