#pragma once

#include "models/http/AuthResponse.h"
#include "models/Usuario.h"
#include "providers/AccountVault.h"
#include "providers/AuthStatus.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The one authentication state of the process: whether somebody is signed in, who, and the
// account operations against the backend. Creating it starts the check of a stored session, so
// the status is `checking` until that ends. The session token lives only in the preference
// store, never here.
//
// The operations return at once; their outcome arrives later as effects (status, stored keys,
// navigation, notices). Nothing stops a second call while one is outstanding: each call sends
// its own request and each reply is handled when it arrives.
class AuthProvider : public QObject {
    Q_OBJECT
public:
    explicit AuthProvider(QObject* parent = nullptr);

    AuthStatus authStatus() const { return m_authStatus; }
    // The user of the last answer that reached us; kept after sign-out.
    const std::optional<Usuario>& user() const { return m_user; }

    // Start-up check of the stored token; true when it signed the user in.
    QFuture<bool> isAuthenticated();
    void login(const QString& email, const QString& password);
    // "register" is a C++ keyword.
    void registerUser(const QString& email, const QString& password, const QString& name);
    void verification(const QString& code);
    void resend(const QString& email);
    void logout();

    // The signed-in account's vault key; null while nobody is signed in. A stored session whose
    // key is not beside its token on this machine asks for the password again.
    VaultKeyRef vault() const { return m_vault; }

    // Sign-out also empties the host catalogue: the root hands in how, once that catalogue exists.
    void setResetConexiones(std::function<void()> resetConexiones);

    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    // Common end of registration, verification and a verified sign-in.
    void signIn(const AuthResponse& auth);
    // Opens (or makes) the account's vault key with the password just typed, then signs in; the
    // failure's text otherwise, still signed out.
    void unlockAndSignIn(const QJsonValue& answer, const QString& password);

    AuthStatus m_authStatus = AuthStatus::checking;
    std::optional<Usuario> m_user;
    std::function<void()> m_resetConexiones;
    VaultKeyRef m_vault;
    // The password of a sign-in that waits for its verification code: the vault opens with it
    // once the code is in. Dropped then, and at sign-out.
    QString m_pendingPassword;
};
