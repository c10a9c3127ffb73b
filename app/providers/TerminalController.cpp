#include "providers/TerminalController.h"

#include "models/AppError.h"
#include "models/Conexiones.h"
#include "platform/terminal/TerminalEmulator.h"
#include "providers/HostSignIn.h"
#include "providers/sshConexionProvider.h"
#include "providers/TerminalProvider.h"
#include "services/NotificationsService.h"
#include "services/VirtualKeyboard.h"

#include <QPointer>

TerminalController::TerminalController(const QString& hostId, SessionManager& sessions, sshConexionProvider& catalogue,
                                       QObject* parent)
    : QObject(parent), m_hostId(hostId), m_session(sessions.terminal(hostId)), m_sessions(sessions),
      m_catalogue(catalogue)
{
    Q_ASSERT(m_session);
    connect(m_session.get(), &TerminalProvider::changed, this, &TerminalController::sessionChanged);
}

TerminalController::~TerminalController() = default;

TerminalEmulator* TerminalController::emulator() const
{
    return &m_session->terminal();
}

VirtualKeyboard& TerminalController::keyboard() const
{
    return m_session->keyboard();
}

TerminalController::KeyTranslator TerminalController::keyTranslator() const
{
    VirtualKeyboard* keyboard = &m_session->keyboard();
    TerminalEmulator* emulator = &m_session->terminal();
    return [keyboard, emulator](int key, Qt::KeyboardModifiers modifiers, KeyboardMode mode, const QString& text) {
        return keyboard->call(key, modifiers, emulator->modes(), mode, text);
    };
}

bool TerminalController::isConnected() const
{
    return m_session->isConnected();
}

void TerminalController::start()
{
    if (m_session->isConnected() || m_session->isConnecting())
        return;
    m_catalogue.getinformacionHost(m_hostId)
        .then(this,
              [this](const Conexiones& host) {
                  if (m_session->isConnected() || m_session->isConnecting())
                      return;
                  QString missing;
                  auto jumps = HostSignIn::jumpsFor(host, m_catalogue.conexiones(), &missing);
                  if (!jumps) {
                      NotificationsService::showSnackbarError(
                          QStringLiteral("Un salto de \"%1\" ya no está entre sus conexiones").arg(host.nombre));
                      leave();
                      return;
                  }
                  // A dropped connection offers to open the same host again, as a double-click on
                  // its card would: a new tab with a fresh screen.
                  m_session->setReconnect([sessions = QPointer<SessionManager>(&m_sessions), host] {
                      if (sessions)
                          sessions->openHost(host);
                  });
                  // The record this request brought, not the catalogue's latest one: two tabs
                  // loading at once would otherwise both connect to whichever answer came last.
                  m_session
                      ->initTerminal(host.direccionip, host.password, host.port, host.usuario,
                                     HostSignIn::configFor(host), std::move(*jumps))
                      .then(this, [this] { Q_EMIT changed(); })
                      .onFailed(this, [this] {
                          // The session has shown the notice and put the hosts page on top already.
                          m_session->setConnected(false);
                          dropHost();
                          Q_EMIT changed();
                      });
              })
        .onFailed(this, [this](const AppError& error) {
            // Without the host record there is nothing to connect to: the request's own failure
            // text is told and the tab goes, as a failed connection's does, instead of
            // "Conectando..." staying for ever.
            NotificationsService::showSnackbarError(error.text());
            leave();
        });
}

void TerminalController::sessionChanged()
{
    Q_EMIT changed();
    if (m_session->isClosed())
        leave();
}

void TerminalController::leave()
{
    if (m_left)
        return;
    m_left = true;
    SessionManager& sessions = m_sessions;
    const QPointer<TerminalController> self(this);
    dropHost();
    // The other tabs still work: the workspace stays with them. Only the last one ending
    // leaves for the hosts page.
    if (self)
        Q_EMIT left(sessions.openHostIds().isEmpty());
}

void TerminalController::dropHost()
{
    // Keeps this session alive until the manager is done with it: dropping it may delete the
    // page and this controller with it (the workspace follows the manager).
    const TerminalProviderRef keep = m_session;
    m_sessions.closeTerminal(m_hostId);
}
