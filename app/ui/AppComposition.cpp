#include "ui/AppComposition.h"

#include "providers/AppState.h"
#include "providers/AuthProvider.h"
#include "providers/SessionManager.h"
#include "services/LocalStorage.h"
#include "ui/dialogs/AuthDialogPrompt.h"
#include "ui/dialogs/HostKeyDialogPrompt.h"
#include "ui/MyApp.h"

#include <QCoreApplication>
#include <QLoggingCategory>

AppComposition::AppComposition()
{
    // Every connection (terminal, file browser, transfer) starts from these defaults, so these
    // questions serve them all.
    auto prompt = std::make_shared<HostKeyDialogPrompt>();
    auto authPrompt = std::make_shared<AuthDialogPrompt>(QString::fromLatin1(LocalStorage::kSecretService));
    SshConnectionParams defaults = SessionManager::sshDefaults();
    defaults.hostKeyPrompt = prompt;
    defaults.authPrompt = authPrompt;
    SessionManager::setSshDefaults(std::move(defaults));

    m_state = std::make_unique<AppState>();
    // Passphrases remembered for a signed-in session end with it, whoever signs in next.
    AuthProvider& auth = m_state->authProvider();
    std::weak_ptr<AuthDialogPrompt> remembering = authPrompt;
    QObject::connect(&auth, &AuthProvider::changed, &auth, [&auth, remembering] {
        if (auth.authStatus() == AuthStatus::authenticated)
            return;
        if (auto asking = remembering.lock())
            asking->forgetRemembered();
    });
    m_window = std::make_unique<MyApp>(*m_state);
    prompt->setWindow(m_window.get());
    authPrompt->setWindow(m_window.get());
}

AppComposition::~AppComposition()
{
    m_window.reset();
    m_state.reset();
    // Connections closed above finish on their own threads; deleted handles post their last
    // events to this thread, so let those run while waiting.
    QCoreApplication::sendPostedEvents();
    if (!SessionManager::waitForConnectionsToEnd(workerJoinTimeoutMs))
        qWarning("SSH connections still closing at exit: %d", SessionManager::closingConnectionCount());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    SshConnectionParams defaults = SessionManager::sshDefaults();
    defaults.hostKeyPrompt.reset();
    defaults.authPrompt.reset();
    SessionManager::setSshDefaults(std::move(defaults));
}
