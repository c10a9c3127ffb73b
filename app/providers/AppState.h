#pragma once

#include "providers/AuthProvider.h"
#include "providers/SessionManager.h"
#include "providers/SftpProvider.h"
#include "providers/SideMenuProvider.h"
#include "providers/sshConexionProvider.h"
#include "providers/TerminalProvider.h"
#include "providers/UsuariosSistemaProvider.h"

#include <QObject>

#include <memory>

// The root of the application's shared state. It creates the shared state objects eagerly, in
// this fixed order, the moment it is built, and owns them until it goes away (the last one
// first). Pages reach them through the accessors below: read = take the reference; watch = take
// it and connect its changed() signal to a redraw.
//
// The window (MyApp) is built on top of an AppState and must be destroyed before it.
//
// Each shared object arrives with the feature that needs it and takes its numbered slot; the
// order is part of the behaviour (the authentication check starts first, so the first frame
// already shows the splash).
//
//   1. AuthProvider             authentication status, signed-in user, sign-in/out
//   2. SideMenuProvider         which dashboard page the side menu highlights
//   3. UsuariosSistemaProvider  the service's accounts, for administrators
//   4. sshConexionProvider      the signed-in user's saved hosts
//   5. TerminalProvider         the shared terminal session object
//   6. SftpProvider             the remote file browser
//   7. SessionManager           every SSH session: terminal tabs, file browsers and their transfers
class AppState : public QObject {
    Q_OBJECT
public:
    explicit AppState(QObject* parent = nullptr);
    ~AppState() override;

    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // The root that is alive, or nullptr before it is built and after it is gone. There is one
    // per process; tests build and drop their own.
    static AppState* current();

    // Accessors of the shared objects, in slot order.
    AuthProvider& authProvider() const { return *m_authProvider; }
    SideMenuProvider& sideMenuProvider() const { return *m_sideMenuProvider; }
    UsuariosSistemaProvider& usuariosSistemaProvider() const { return *m_usuariosSistemaProvider; }
    sshConexionProvider& conexionProvider() const { return *m_sshConexionProvider; }
    TerminalProvider& terminalProvider() const { return *m_terminalProvider; }
    SftpProvider& sftpProvider() const { return *m_sftpProvider; }
    SessionManager& sessionManager() const { return *m_sessionManager; }

private:
    // Slots, in creation order. Members are destroyed in reverse order of declaration, which
    // disposes the objects last-created first.
    std::unique_ptr<AuthProvider> m_authProvider;                       // 1
    std::unique_ptr<SideMenuProvider> m_sideMenuProvider;               // 2
    std::unique_ptr<UsuariosSistemaProvider> m_usuariosSistemaProvider; // 3
    std::unique_ptr<sshConexionProvider> m_sshConexionProvider;         // 4
    std::unique_ptr<TerminalProvider> m_terminalProvider;               // 5
    std::unique_ptr<SftpProvider> m_sftpProvider;                       // 6
    std::unique_ptr<SessionManager> m_sessionManager;                   // 7
};
