#include "ui/pages/TerminalViewPage.h"

#include "models/AppError.h"
#include "models/Conexiones.h"
#include "platform/terminal/TerminalEmulator.h"
#include "platform/terminalview/TerminalView.h"
#include "providers/HostSignIn.h"
#include "providers/sshConexionProvider.h"
#include "providers/TerminalProvider.h"
#include "services/NavigationService.h"
#include "services/NotificationsService.h"
#include "services/VirtualKeyboard.h"
#include "ui/pages/DashboardView.h"
#include "ui/widgets/ConnectingView.h"
#include "ui/widgets/VirtualKeyboardView.h"

#include <QApplication>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

TerminalViewPage::TerminalViewPage(const QString& hostId, std::shared_ptr<TerminalProvider> terminalProvider,
                                   sshConexionProvider& catalogue, QWidget* parent)
    : QWidget(parent), m_hostId(hostId), m_session(std::move(terminalProvider)), m_catalogue(catalogue)
{
    setObjectName(QStringLiteral("TerminalViewPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(10);

    m_keyboardView = new VirtualKeyboardView(m_session->keyboard(), this);
    column->addWidget(m_keyboardView);

    m_body = new QStackedWidget(this);
    m_connecting = new ConnectingView(m_body);
    m_terminalView = new TerminalView(&m_session->terminal(), m_body);
    // The on-screen modifiers join every key press that the view's own shortcuts leave over.
    VirtualKeyboard* keyboard = &m_session->keyboard();
    TerminalEmulator* emulator = &m_session->terminal();
    m_terminalView->setKeyTranslator([keyboard, emulator](int key, Qt::KeyboardModifiers modifiers) {
        return keyboard->call(key, modifiers, emulator->modes());
    });
    m_body->addWidget(m_connecting);
    m_body->addWidget(m_terminalView);
    column->addWidget(m_body, 1);

    connect(m_session.get(), &TerminalProvider::changed, this, &TerminalViewPage::sessionChanged);
    redraw();
    startConnection();
}

TerminalViewPage::~TerminalViewPage() = default;

bool TerminalViewPage::showsTerminal() const
{
    return m_body->currentWidget() == m_terminalView;
}

void TerminalViewPage::startConnection()
{
    // A session another page already started (connected or still on its way) must not be
    // started twice: its announcements bring this page along.
    if (m_session->isConnected() || m_session->isConnecting())
        return;
    m_catalogue.getinformacionHost(m_hostId)
        .then(this,
              [this](const Conexiones& host) {
                  if (m_session->isConnected() || m_session->isConnecting())
                      return;
                  // A dropped connection offers to open the same host again, as a double-click on
                  // its card would: a new tab with a fresh screen.
                  m_session->setReconnect([catalogue = QPointer<sshConexionProvider>(&m_catalogue), host] {
                      if (catalogue)
                          DashboardView::openHost(*catalogue, host);
                  });
                  // The record this request brought, not the catalogue's latest one: two tabs
                  // loading at once would otherwise both connect to whichever answer came last.
                  m_session
                      ->initTerminal(host.direccionip, host.password, host.port, host.usuario,
                                     HostSignIn::configFor(host))
                      .then(this, [this] { redraw(); })
                      .onFailed(this, [this] {
                          // The session has shown the notice and put the hosts page on top already.
                          m_session->setConnected(false);
                          dropHost();
                          redraw();
                      });
              })
        .onFailed(this, [this](const AppError& error) {
            // Without the host record there is nothing to connect to: the request's own failure
            // text is told and the tab goes, as a failed connection's does, instead of
            // "Conectando..." staying for ever.
            NotificationsService::showSnackbarError(error.text());
            leaveWithoutSession();
        });
}

void TerminalViewPage::sessionChanged()
{
    redraw();
    if (m_session->isClosed())
        leaveWithoutSession();
}

void TerminalViewPage::leaveWithoutSession()
{
    if (m_left)
        return;
    m_left = true;
    sshConexionProvider& catalogue = m_catalogue;
    const QPointer<TerminalViewPage> self(this);
    dropHost();
    // The other tabs still work: the workspace stays with them. Only the last one ending
    // leaves for the hosts page.
    if (catalogue.openHostIds().isEmpty())
        NavigationService::leaveTo(QStringLiteral("/dashboard"), self.data());
}

void TerminalViewPage::dropHost()
{
    // Keeps this page's session alive until the catalogue is done with it: dropping it may
    // delete this very page (the workspace follows the catalogue).
    const std::shared_ptr<TerminalProvider> keep = m_session;
    const QString id = m_hostId;
    sshConexionProvider& catalogue = m_catalogue;
    catalogue.removeConexion(id);
    catalogue.removeTerminalProviderById(id);
}

void TerminalViewPage::redraw()
{
    QWidget* wanted = m_session->isConnected() ? static_cast<QWidget*>(m_terminalView) : m_connecting;
    const bool terminalArrives = wanted == m_terminalView && m_body->currentWidget() != m_terminalView;
    m_body->setCurrentWidget(wanted);
    if (terminalArrives)
        focusTerminal();
}

void TerminalViewPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    focusTerminal();
}

void TerminalViewPage::focusTerminal()
{
    // Not behind a dialog, and not from a tab the user is not looking at.
    if (showsTerminal() && isVisible() && !QApplication::activeModalWidget())
        m_terminalView->setFocus(Qt::OtherFocusReason);
}
