#include "providers/AppState.h"

namespace {
AppState* g_current = nullptr;
}

AppState::AppState(QObject* parent) : QObject(parent)
{
    // The shared objects are created here, in slot order, each with its own line.
    m_authProvider = std::make_unique<AuthProvider>();
    m_sideMenuProvider = std::make_unique<SideMenuProvider>();
    m_usuariosSistemaProvider = std::make_unique<UsuariosSistemaProvider>();
    m_sshConexionProvider = std::make_unique<sshConexionProvider>();
    m_terminalProvider = std::make_unique<TerminalProvider>();
    m_sftpProvider = std::make_unique<SftpProvider>();
    m_sessionManager = std::make_unique<SessionManager>();
    // Sign-out closes the user's sessions and forgets the hosts.
    m_authProvider->setResetConexiones([this] {
        m_sessionManager->closeAll();
        m_sshConexionProvider->resetConexiones();
    });
    // Host passwords are sealed with the signed-in account's vault key.
    m_sshConexionProvider->setVaultSource([this] { return m_authProvider->vault(); });
    if (g_current)
        qWarning("A second application root was built; pages now reach the newest one");
    g_current = this;
}

AppState::~AppState()
{
    if (g_current == this)
        g_current = nullptr;
}

AppState* AppState::current()
{
    return g_current;
}
