#include "providers/AuthProvider.h"

#include "api/restApi.h"
#include "models/AppError.h"
#include "models/http/AuthResponse.h"
#include "platform/securestore/VaultKey.h"
#include "services/LocalStorage.h"
#include "services/NavigationService.h"
#include "services/NotificationsService.h"

#include <QDebug>
#include <QJsonObject>

#include <exception>
#include <utility>

namespace {

const QString tokenKey = QStringLiteral("token");
const QString correoPersonalKey = QStringLiteral("correoPersonal");
const QString dashboardRoute = QStringLiteral("/dashboard");
const QString loginRoute = QStringLiteral("/auth/login");
const QString askTheAdministrator = QStringLiteral("Hable con el administrador");

// The text a failure carries: the backend client's and the records' failures carry the text the
// user reads; anything else (it should not happen) still gets a readable line.
QString failureText(const std::exception& failure)
{
    if (const auto* appError = dynamic_cast<const AppError*>(&failure))
        return appError->text();
    return QString::fromLocal8Bit(failure.what());
}

} // namespace

AuthProvider::AuthProvider(QObject* parent) : QObject(parent)
{
    // Not awaited: the status stays `checking` (the splash) until the answer is in.
    isAuthenticated();
}

void AuthProvider::setResetConexiones(std::function<void()> resetConexiones)
{
    m_resetConexiones = std::move(resetConexiones);
}

QFuture<bool> AuthProvider::isAuthenticated()
{
    // The store is opened before the root exists; without it there is nobody to sign in.
    const std::optional<QString> token =
        LocalStorage::isOpen() ? LocalStorage::prefs().getString(tokenKey) : std::optional<QString>();
    if (!token) {
        m_authStatus = AuthStatus::notAuthenticated;
        notifyListeners();
        return QtFuture::makeReadyFuture(false);
    }

    // The client already carries the stored token: start-up configured it.
    return restApi::httpGet(QStringLiteral("/auth"))
        .then(this,
              [this](const QJsonValue& answer) {
                  const AuthResponse auth = AuthResponse::fromMap(answer);
                  // The backend hands out a fresh token with every check.
                  LocalStorage::prefs().setString(tokenKey, auth.token);
                  m_vault = AccountVault::stored();
                  if (!m_vault) {
                      // Host passwords cannot be opened without the key: the password that
                      // unwraps it is asked for again.
                      m_authStatus = AuthStatus::notAuthenticated;
                      notifyListeners();
                      return false;
                  }
                  m_user = auth.usuario;
                  m_authStatus = AuthStatus::authenticated;
                  restApi::configureDio();
                  notifyListeners();
                  return true;
              })
        .onFailed(this, [this](const std::exception&) {
            // A refused or unreadable check only means "sign in again": no notice, and the
            // stored token stays where it is.
            m_authStatus = AuthStatus::notAuthenticated;
            notifyListeners();
            return false;
        });
}

void AuthProvider::login(const QString& email, const QString& password)
{
    const QJsonObject body{{QStringLiteral("correo"), email}, {QStringLiteral("password"), password}};
    qDebug().noquote() << QStringLiteral("Login data: ") + email;

    restApi::post(QStringLiteral("/auth/login"), body)
        .then(this,
              [this, email, password](const QJsonValue& answer) {
                  const AuthResponse auth = AuthResponse::fromMap(answer);
                  m_user = auth.usuario;
                  if (auth.usuario.verificado) {
                      unlockAndSignIn(answer, password);
                      return;
                  }
                  m_pendingPassword = password;
                  // Not confirmed yet: no session; a new code goes out at once and the user is
                  // asked for it. The status does not change and nothing is announced.
                  LocalStorage::prefs().setString(correoPersonalKey, email);
                  NotificationsService::showSnackbarError(QStringLiteral("Usuario no verificado"));
                  resend(email);
                  NavigationService::verificationReplaceTo({{correoPersonalKey, email}});
              })
        .onFailed(this, [](const std::exception& failure) {
            const QString text = failureText(failure);
            qDebug().noquote() << QStringLiteral("Error en el login: ") + text;
            NotificationsService::showSnackbarError(text);
        });
}

void AuthProvider::registerUser(const QString& email, const QString& password, const QString& name)
{
    const QJsonObject body{
        {QStringLiteral("nombre"), name}, {QStringLiteral("correo"), email}, {QStringLiteral("password"), password}};
    restApi::post(QStringLiteral("/usuarios"), body)
        .then(this, [this, password](const QJsonValue& answer) { unlockAndSignIn(answer, password); })
        .onFailed(this, [](const std::exception& failure) {
            const QString text = failureText(failure);
            NotificationsService::showSnackbarError(text);
            // Nobody above this point handles a failed registration; it is reported as unhandled
            // here, on the console, instead of ending the program.
            qWarning().noquote() << QStringLiteral("Unhandled failure of the registration: ") + text;
        });
}

void AuthProvider::verification(const QString& code)
{
    const std::optional<QString> correo = LocalStorage::prefs().getString(correoPersonalKey);
    const QJsonObject body{{QStringLiteral("codigoVerificacion"), code},
                           {QStringLiteral("correo"), correo ? QJsonValue(*correo) : QJsonValue(QJsonValue::Null)}};
    restApi::post(QStringLiteral("/usuarios/verify"), body)
        .then(this,
              [this](const QJsonValue& answer) {
                  // Without the password of this run's sign-in the key waits for the next one.
                  const QString password = std::exchange(m_pendingPassword, QString());
                  if (password.isEmpty())
                      signIn(AuthResponse::fromMap(answer));
                  else
                      unlockAndSignIn(answer, password);
              })
        .onFailed(this, [](const std::exception&) {
            // The backend's own reason is not shown here.
            NotificationsService::showSnackbarError(askTheAdministrator);
        });
}

void AuthProvider::resend(const QString& email)
{
    restApi::post(QStringLiteral("/usuarios/resend"), QJsonObject{{QStringLiteral("correo"), email}})
        .then(this,
              [this](const QJsonValue&) {
                  restApi::configureDio();
                  notifyListeners();
              })
        .onFailed(this, [](const std::exception&) { NotificationsService::showSnackbarError(askTheAdministrator); });
}

void AuthProvider::logout()
{
    // The backend ends the session as well, so the token is worth nothing even to someone who
    // copied it. Signing out here does not wait for that, nor depend on it: a backend that cannot
    // be reached still leaves this machine signed out. The client still carries the token's header.
    restApi::post(QStringLiteral("/auth/logout"), QJsonObject{}).onFailed(this, [](const std::exception&) {
        return QJsonValue();
    });
    LocalStorage::prefs().remove(tokenKey);
    AccountVault::forget();
    m_vault.reset();
    m_pendingPassword.clear();
    // Every open session and saved host of this user goes with the sign-out.
    if (m_resetConexiones)
        m_resetConexiones();
    m_authStatus = AuthStatus::notAuthenticated;
    NavigationService::replaceTo(loginRoute);
    notifyListeners();
}

void AuthProvider::unlockAndSignIn(const QJsonValue& answer, const QString& password)
{
    const AuthResponse auth = AuthResponse::fromMap(answer);
    // The vault route needs this session's token before the sign-in proper stores it for good.
    LocalStorage::prefs().setString(tokenKey, auth.token);
    restApi::configureDio();
    AccountVault::unlock(this, answer, password)
        .then(this,
              [this, auth](const VaultKeyRef& key) {
                  m_vault = key;
                  AccountVault::keep(key);
                  signIn(auth);
              })
        .onFailed(this, [](const std::exception& failure) {
            LocalStorage::prefs().remove(tokenKey);
            NotificationsService::showSnackbarError(failureText(failure));
        });
}

void AuthProvider::signIn(const AuthResponse& auth)
{
    // The order matters: the status before the navigation, because the "/dashboard" route reads
    // it; the token before configureDio, because the client reads it back from the store; and
    // the client configured before the navigation, because the hosts page that the navigation
    // builds asks for the user's hosts at once, and must ask with this session's token.
    m_user = auth.usuario;
    m_authStatus = AuthStatus::authenticated;
    LocalStorage::prefs().setString(tokenKey, auth.token);
    restApi::configureDio();
    NavigationService::replaceTo(dashboardRoute);
    notifyListeners();
}
