/*
 * Starts a server process, points the program's start-up steps at it and leaves one account signed
 * in and a second one registered. start() has to succeed before the host helpers are used, since
 * they need the client and the user it sets up. Requests are asynchronous, so the helpers wait by
 * running the event loop through waitUntil and then unpack the future, where a failure comes out
 * as an AppError.
 */
#include "HostsBackend.h"

#include "api/restApi.h"
#include "models/AppError.h"
#include "models/http/AuthResponse.h"
#include "providers/AuthProvider.h"
#include "services/LocalStorage.h"
#include "services/Startup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

HostsBackend::HostsBackend() = default;

HostsBackend::~HostsBackend()
{
    // The store is closed here, in the body, because the members go afterwards and m_dir then
    // removes the folder that holds it.
    m_auth.reset();
    // start() may have failed before the store was opened.
    if (LocalStorage::isOpen())
        LocalStorage::close();
}

bool HostsBackend::waitUntil(const std::function<bool()>& done, int ms)
{
    const QDeadlineTimer deadline(ms);
    // The condition is tested before the deadline, so a condition that already holds succeeds even
    // with `ms` at 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() leaves deleteLater() requests pending when no event loop is running.
        // Without this line a wait for a closed dialog to be destroyed would time out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

QString HostsBackend::failureOf(QFuture<void> future)
{
    try {
        // Rethrows the exception stored in the future. It blocks without running the event loop,
        // so wait for the future with waitFor first.
        future.waitForFinished();
    } catch (const AppError& error) {
        return error.text();
    }
    return {};
}

bool HostsBackend::start()
{
    if (!m_dir.isValid() || !m_backend.start()) {
        m_error = m_backend.errorString();
        return false;
    }
    // Written only now because the address is known once the server runs, and before
    // Startup::prepare, which is given this path.
    const QString envPath = m_dir.filePath(QStringLiteral(".env"));
    QFile env(envPath);
    if (!env.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write ") + envPath;
        return false;
    }
    env.write(QStringLiteral("API_URL=%1\n").arg(m_backend.baseUrl()).toUtf8());
    env.close();
    Startup::Options options;
    options.envPath = envPath;
    options.prefsFolder = m_dir.filePath(QStringLiteral("prefs"));
    try {
        Startup::prepare(options);
    } catch (const AppError& error) {
        m_error = error.text();
        return false;
    }

    // Somebody else, registered straight through the client, for the refusals.
    const QJsonObject other{{QStringLiteral("nombre"), QStringLiteral("Otra Persona")},
                            {QStringLiteral("correo"), QStringLiteral("otra@example.com")},
                            {QStringLiteral("password"), QStringLiteral("Clave#de-prueba-2")}};
    QFuture<QJsonValue> registered = restApi::post(QStringLiteral("/usuarios"), other);
    if (!waitFor(registered)) {
        m_error = QStringLiteral("registration of the second account timed out");
        return false;
    }
    try {
        // result() rethrows a refusal, so a rejected registration ends in the catch below.
        m_otherUserId = AuthResponse::fromMap(registered.result()).usuario._id;
    } catch (const AppError& error) {
        m_error = QStringLiteral("second account: ") + error.text();
        return false;
    }

    // The user of the tests signs up through the program's own authentication state.
    m_auth = std::make_unique<AuthProvider>();
    m_auth->registerUser(QStringLiteral("ana@example.com"), QStringLiteral("Clave#de-prueba-1"),
                         QStringLiteral("Ana Prueba"));
    // The status is the only sign watched here, so a refused registration shows up as a time-out.
    if (!waitUntil([this] { return m_auth->authStatus() == AuthStatus::authenticated; })) {
        m_error = QStringLiteral("registration did not sign the user in");
        return false;
    }
    return true;
}

QString HostsBackend::userId() const
{
    return m_auth && m_auth->user() ? m_auth->user()->_id : QString();
}

QJsonArray HostsBackend::hostsOnServer()
{
    QFuture<QJsonValue> listed = restApi::httpGet(QStringLiteral("/host/listar/") + userId());
    // A time-out or a refusal also gives an empty array.
    if (!waitFor(listed))
        return {};
    try {
        return listed.result().toObject().value(QStringLiteral("conexiones")).toArray();
    } catch (const AppError&) {
        return {};
    }
}

QString HostsBackend::createHost(const QString& nombre, const QString& direccionip)
{
    // The fixed user and password are the texts the page tests search for; change them in both
    // places.
    const QJsonObject body{{QStringLiteral("nombre"), nombre},
                           {QStringLiteral("usuario"), QStringLiteral("usuario-unico-7")},
                           {QStringLiteral("owner"), userId()},
                           {QStringLiteral("direccionip"), direccionip},
                           {QStringLiteral("port"), 22},
                           {QStringLiteral("password"), QStringLiteral("clave-secreta-9")},
                           {QStringLiteral("img"), QStringLiteral("assets/icons/server.svg")}};
    QFuture<QJsonValue> created = restApi::post(QStringLiteral("/host"), body);
    if (!waitFor(created))
        return {};
    try {
        return created.result().toObject().value(QStringLiteral("_id")).toString();
    } catch (const AppError&) {
        return {};
    }
}
