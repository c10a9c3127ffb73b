#include "ui/pages/VisorHostView.h"

#include "providers/AuthProvider.h"
#include "providers/HostSignIn.h"
#include "providers/SessionManager.h"
#include "providers/sshConexionProvider.h"
#include "ui/dialogs/HostCardActions.h"
#include "ui/pages/SftpView.h"
#include "ui/widgets/cards/HostCard.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

VisorHostView::VisorHostView(SessionManager& sessions, sshConexionProvider& catalogue, AuthProvider& auth,
                             QWidget* parent)
    : QWidget(parent), m_sessions(sessions), m_catalogue(catalogue), m_auth(auth), m_stack(new QStackedLayout(this)),
      m_hostScroll(new QScrollArea(this))
{
    auto* hostList = new QWidget;
    m_hostColumn = new QVBoxLayout(hostList);
    m_hostColumn->setContentsMargins(10, 10, 10, 10);
    m_hostColumn->setSpacing(10);
    m_hostColumn->addStretch();
    m_hostScroll->setWidgetResizable(true);
    m_hostScroll->setFrameShape(QFrame::NoFrame);
    m_hostScroll->setWidget(hostList);
    m_stack->addWidget(m_hostScroll);

    connect(&m_catalogue, &sshConexionProvider::changed, this, &VisorHostView::redrawHosts);
    connect(&m_auth, &AuthProvider::changed, this, &VisorHostView::redrawHosts);
    redraw();
    // A failed reload leaves the list as it stood; the pane has nothing to say about it.
    if (m_auth.user())
        m_catalogue.getconexionesHost(m_auth.user()->_id);
}

VisorHostView::~VisorHostView()
{
    // Leaving the page leaves its browsers: work under way still runs to its end.
    if (m_browser)
        m_browser->retire();
}

SftpView* VisorHostView::browser() const
{
    return m_browser.data();
}

void VisorHostView::redrawHosts()
{
    // A card may be the caller (its double click chose a host, which announces a change): it
    // leaves the list now and goes once its event is over.
    for (HostCard* card : std::as_const(m_cards)) {
        card->hide();
        m_hostColumn->removeWidget(card);
        card->deleteLater();
    }
    m_cards.clear();
    const QList<Conexiones> hosts = m_catalogue.conexiones();
    for (const Conexiones& host : hosts) {
        auto* card = new HostCard(host, [this, host] { chooseHost(host); });
        HostCardActions::attach(card, m_catalogue, m_auth);
        m_hostColumn->insertWidget(m_hostColumn->count() - 1, card, 0, Qt::AlignHCenter);
        m_cards << card;
    }
    Q_EMIT changed();
}

void VisorHostView::chooseHost(Conexiones host)
{
    // `host` is a copy taken before anything runs: the session manager announces from
    // openTerminal and the card that asked may go away. Only the host's tab and its session are
    // made here; no terminal connection is started.
    m_sessions.openTerminal(host._id);
    _mostrarDetallesSftp(host._id, host.owner, host.password, host.direccionip, host.usuario, host.port);
}

void VisorHostView::_mostrarDetallesSftp(const QString& id, const QString& owner, const QString& password,
                                         const QString& direccionip, const QString& usuario, qint64 port)
{
    m_showBrowser = true;
    m_id = id;
    m_owner = owner;
    m_password = password;
    m_direccionip = direccionip;
    m_usuario = usuario;
    m_port = port;
    redraw();
}

void VisorHostView::redraw()
{
    const bool browse = m_showBrowser && m_id && m_owner;
    if (m_browser && !browse) {
        // The browser may be the caller (its onExit): let it finish the call first.
        m_stack->removeWidget(m_browser);
        m_browser->retire();
        m_browser = nullptr;
    }
    if (browse && !m_browser) {
        // The chosen host's record, for its sign-in; a host gone from the list meanwhile still
        // has what this machine keeps for it.
        Conexiones chosen;
        chosen._id = *m_id;
        for (const Conexiones& host : m_catalogue.conexiones()) {
            if (host._id == *m_id)
                chosen = host;
        }
        m_browser = new SftpView(
            m_sessions, m_direccionip.value_or(QString()), m_port.value_or(22), m_usuario.value_or(QString()),
            m_password.value_or(QString()),
            [this] {
                m_showBrowser = false;
                redraw();
            },
            &m_catalogue, &m_auth, nullptr, HostSignIn::configFor(chosen));
        m_stack->addWidget(m_browser);
    }
    if (browse)
        m_stack->setCurrentWidget(m_browser);
    else {
        m_stack->setCurrentWidget(m_hostScroll);
        redrawHosts();
    }
    Q_EMIT changed();
}
