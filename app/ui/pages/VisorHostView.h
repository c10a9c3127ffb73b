#pragma once

#include "models/Conexiones.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class AuthProvider;
class HostCard;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class SessionManager;
class SftpView;
class sshConexionProvider;

// One pane of the file page: the saved hosts as cards until one is chosen with a double click,
// then the file browser of that host until the browser is left. Panes share only the catalogue
// and the session manager, which holds their browsers.
class VisorHostView : public QWidget {
    Q_OBJECT
public:
    VisorHostView(SessionManager& sessions, sshConexionProvider& catalogue, AuthProvider& auth,
                  QWidget* parent = nullptr);
    ~VisorHostView() override;

    bool showBrowser() const { return m_showBrowser; }
    // The browser on show, or null while the host list is shown.
    SftpView* browser() const;
    const QList<HostCard*>& cards() const { return m_cards; }

    // Choosing a host as its card's double click does. Taken by value on purpose: the choice
    // redraws the cards, and a reference into a card's record would outlive the card.
    void chooseHost(Conexiones host);
    void _mostrarDetallesSftp(const QString& id, const QString& owner, const QString& password,
                              const QString& direccionip, const QString& usuario, qint64 port);

Q_SIGNALS:
    void changed();

private:
    void redraw();
    void redrawHosts();

    SessionManager& m_sessions;
    sshConexionProvider& m_catalogue;
    AuthProvider& m_auth;
    bool m_showBrowser = false;
    std::optional<QString> m_id, m_owner, m_password, m_direccionip, m_usuario;
    std::optional<qint64> m_port;

    QStackedLayout* m_stack;
    QScrollArea* m_hostScroll;
    QVBoxLayout* m_hostColumn;
    QList<HostCard*> m_cards;
    QPointer<SftpView> m_browser;
};
