/*
 * Starts a backend process for tests, points the API client at it through a written .env file, and
 * registers one developer account plus the role-less ones. The identity behind requests is
 * process-wide state: the token source reads g_token, and signInAs swaps it. Setup stops at the
 * first failed step and leaves the reason in m_error.
 */
#include "AdminBackend.h"

#include "api/Enviroment.h"
#include "api/restApi.h"
#include "models/AppError.h"
#include "models/http/AuthResponse.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonObject>

namespace {

QString g_token;

QString correoDe(const QString& nombre)
{
    QString local = nombre.toLower();
    local.replace(u' ', u'.');
    return local + QStringLiteral("@example.com");
}

} // namespace

bool AdminBackend::waitUntil(const std::function<bool()>& done, int ms)
{
    // The condition is tested before the deadline, so one that already holds succeeds even with ms
    // at 0.
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool AdminBackend::start(const QStringList& roleLessNames)
{
    if (!m_backend.start()) {
        m_error = m_backend.errorString();
        return false;
    }
    const QString envPath = m_envDir.filePath(QStringLiteral(".env"));
    QFile env(envPath);
    if (!env.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write %1").arg(envPath);
        return false;
    }
    env.write(QStringLiteral("API_URL=%1\n").arg(m_backend.baseUrl()).toUtf8());
    // Closing flushes the buffered line to disk before initEnviroment is given the path.
    env.close();
    Enviroment::initEnviroment(envPath);
    restApi::setTokenSource([] { return g_token; });
    // Drops a token left by an earlier start, so the registrations below begin signed out.
    g_token.clear();
    restApi::configureDio();

    if (!registerAccount(QStringLiteral("Dev Admin"), m_dev))
        return false;
    if (!m_backend.grantDev(m_dev.correo)) {
        m_error = QStringLiteral("grant-dev failed: ") + m_backend.log();
        return false;
    }
    for (const QString& nombre : roleLessNames) {
        Account account;
        if (!registerAccount(nombre, account))
            return false;
        m_roleLess << account;
    }
    // registerAccount stores tokens only in the accounts, so g_token stays empty until here.
    signInAs(m_dev);
    return true;
}

void AdminBackend::signInAs(const Account& account)
{
    g_token = account.token;
    restApi::configureDio();
}

bool AdminBackend::registerAccount(const QString& nombre, Account& account)
{
    account.nombre = nombre;
    account.correo = correoDe(nombre);
    const QJsonObject body{{QStringLiteral("nombre"), nombre},
                           {QStringLiteral("correo"), account.correo},
                           {QStringLiteral("password"), QStringLiteral("Clave#de-prueba-1")}};
    QFuture<QJsonValue> reply = restApi::post(QStringLiteral("/usuarios"), body);
    if (!waitFor(reply)) {
        m_error = QStringLiteral("registration of %1 timed out").arg(nombre);
        return false;
    }
    // result() rethrows an exception stored in the future, so a failed request can land in the
    // same handler as an unreadable answer.
    try {
        const AuthResponse auth = AuthResponse::fromMap(reply.result());
        account.id = auth.usuario._id;
        account.token = auth.token;
    } catch (const AppError& error) {
        m_error = QStringLiteral("registration of %1 failed: %2").arg(nombre, error.text());
        return false;
    }
    return true;
}
