// Sessions over real HTTP: a renewal retires the token it replaces after a short grace, no chain
// of renewals outlives the session's lifetime, expired sessions of every account are deleted, and
// a sign-out ends the session at once.
// The database stands in for time passing: it is moved back rather than waited for.

#include "ApiClient.h"
#include "BackendProcess.h"
#include "SecretLedger.h"
#include "ServerDatabase.h"
#include "TestAccount.h"

#include <QDateTime>
#include <QTest>

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

constexpr qint64 graceMs = 30 * 1000;
constexpr qint64 dayMs = 24LL * 3600 * 1000;
constexpr qint64 lifetimeMs = 30 * dayMs;

QString tokenOf(const ApiReply& reply)
{
    return reply.json().value(QStringLiteral("token")).toString();
}

} // namespace

class ServerSessionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void renewalRetiresTheOldToken();
    void sessionsHaveALifetime();
    void expiredSessionsAreDeleted();
    void signOutEndsTheSession();

private:
    TestAccount account(const QString& nombre);
    int status(const QString& token);

    std::unique_ptr<BackendProcess> m_backend;
    std::unique_ptr<ApiClient> m_api;
};

void ServerSessionsTest::init()
{
    m_backend = std::make_unique<BackendProcess>();
    QVERIFY2(m_backend->start(), qPrintable(m_backend->errorString()));
    m_api = std::make_unique<ApiClient>(m_backend->baseUrl());
}

void ServerSessionsTest::cleanup()
{
    SSHDESK_VERIFY_NO_SECRETS(*m_backend);
    m_api.reset();
    m_backend.reset();
}

TestAccount ServerSessionsTest::account(const QString& nombre)
{
    QString problem;
    TestAccount made = TestAccount::create(*m_api, *m_backend, nombre,
                                           nombre.toLower() + QStringLiteral("@example.com"), true, &problem);
    if (made.id.isEmpty()) {
        qWarning("%s", qPrintable(problem));
    }
    return made;
}

int ServerSessionsTest::status(const QString& token)
{
    m_api->setToken(token);
    return m_api->get(QStringLiteral("/usuarios/user")).status == 401 ? 401 : 200;
}

void ServerSessionsTest::renewalRetiresTheOldToken()
{
    const TestAccount user = account(QStringLiteral("Rosa"));
    QVERIFY(!user.id.isEmpty());
    const QString first = user.token;

    // Two windows renew with the same token at once: both get a token of their own.
    m_api->setToken(first);
    const ApiReply one = m_api->get(QStringLiteral("/auth"));
    const ApiReply two = m_api->get(QStringLiteral("/auth"));
    QCOMPARE(one.status, 200);
    QCOMPARE(two.status, 200);
    const QString renewed = tokenOf(one);
    const QString other = tokenOf(two);
    QVERIFY(!renewed.isEmpty() && !other.isEmpty() && renewed != other && renewed != first);
    // Within the grace the old token still works (a request already on its way with it).
    QCOMPARE(status(first), 200);

    // Only the old session ends soon: within the grace, not after the usual week.
    ServerDatabase db(m_backend->databasePath(), ServerDatabase::Access::Writable);
    const QList<QVariant> userAndSoon{user.id, nowMs() + graceMs};
    QCOMPARE(db.value("SELECT COUNT(*) FROM sessions WHERE user_id = ? AND expires_at <= ?", userAndSoon).toLongLong(),
             1);
    QCOMPARE(db.value("SELECT COUNT(*) FROM sessions WHERE user_id = ? AND expires_at > ?", userAndSoon).toLongLong(),
             3);

    // The grace runs out: the old token is refused, the renewed ones work, and a renewal with the
    // old one is refused too (a stolen token cannot renew itself after its owner did).
    QCOMPARE(db.run("UPDATE sessions SET expires_at = ? WHERE user_id = ? AND expires_at <= ?",
                    {nowMs() - 1, user.id, nowMs() + graceMs}),
             1);
    QCOMPARE(status(first), 401);
    m_api->setToken(first);
    const ApiReply late = m_api->get(QStringLiteral("/auth"));
    QCOMPARE(late.status, 401);
    QCOMPARE(late.msg(), QStringLiteral("Token no válido"));
    QVERIFY(!late.json().contains(QStringLiteral("token")));
    QCOMPARE(status(renewed), 200);
    QCOMPARE(status(other), 200);
}

void ServerSessionsTest::sessionsHaveALifetime()
{
    const TestAccount user = account(QStringLiteral("Teo"));
    QVERIFY(!user.id.isEmpty());
    ServerDatabase db(m_backend->databasePath(), ServerDatabase::Access::Writable);

    // Signed in almost thirty days ago: a renewal still works, but its token lasts only the hour
    // left. Of the sessions that lasted longer than that, the renewed one is no longer one, and
    // the new one is not either.
    const char* lastingSql = "SELECT COUNT(*) FROM sessions WHERE user_id = ? AND expires_at > ?";
    const qint64 lasting = db.value(lastingSql, {user.id, nowMs() + 3600 * 1000}).toLongLong();
    QVERIFY(lasting >= 2);
    QVERIFY(db.run("UPDATE sessions SET signed_in_at = ? WHERE user_id = ?",
                   {nowMs() - lifetimeMs + 3600 * 1000, user.id}) > 0);
    m_api->setToken(user.token);
    const ApiReply renewed = m_api->get(QStringLiteral("/auth"));
    QCOMPARE(renewed.status, 200);
    QCOMPARE(db.value(lastingSql, {user.id, nowMs() + 3600 * 1000}).toLongLong(), lasting - 1);
    QCOMPARE(db.value("SELECT COUNT(*) FROM sessions WHERE user_id = ?", {user.id}).toLongLong(), lasting + 1);

    // Past the lifetime, neither the token nor a renewal of it works, however recent the renewal.
    QVERIFY(db.run("UPDATE sessions SET signed_in_at = ? WHERE user_id = ?", {nowMs() - lifetimeMs - 1, user.id}) > 0);
    QCOMPARE(status(tokenOf(renewed)), 401);
    m_api->setToken(tokenOf(renewed));
    const ApiReply ended = m_api->get(QStringLiteral("/auth"));
    QCOMPARE(ended.status, 401);
    QCOMPARE(ended.msg(), QStringLiteral("Token no válido"));

    // Signing in again starts a new session.
    m_api->setToken(QString());
    const ApiReply again = m_api->post(QStringLiteral("/auth/login"), {{QStringLiteral("correo"), user.correo},
                                                                       {QStringLiteral("password"), user.password}});
    QCOMPARE(again.status, 200);
    QCOMPARE(status(tokenOf(again)), 200);
}

void ServerSessionsTest::expiredSessionsAreDeleted()
{
    const TestAccount gone = account(QStringLiteral("Ugo"));
    const TestAccount active = account(QStringLiteral("Vale"));
    QVERIFY(!gone.id.isEmpty() && !active.id.isEmpty());
    ServerDatabase db(m_backend->databasePath(), ServerDatabase::Access::Writable);
    QVERIFY(db.run("UPDATE sessions SET expires_at = ? WHERE user_id = ?", {nowMs() - dayMs, gone.id}) > 0);

    // Another account's sign-in clears them: the table does not keep rows of accounts that left.
    m_api->setToken(QString());
    QCOMPARE(m_api
                 ->post(QStringLiteral("/auth/login"),
                        {{QStringLiteral("correo"), active.correo}, {QStringLiteral("password"), active.password}})
                 .status,
             200);
    QCOMPARE(db.value("SELECT COUNT(*) FROM sessions WHERE user_id = ?", {gone.id}).toLongLong(), 0);
    QCOMPARE(db.value("SELECT COUNT(*) FROM sessions WHERE expires_at <= ?", {nowMs()}).toLongLong(), 0);
    QVERIFY(db.value("SELECT COUNT(*) FROM sessions WHERE user_id = ?", {active.id}).toLongLong() > 0);
    QCOMPARE(status(active.token), 200);
}

void ServerSessionsTest::signOutEndsTheSession()
{
    const TestAccount user = account(QStringLiteral("Wen"));
    QVERIFY(!user.id.isEmpty());
    m_api->setToken(user.token);
    const ApiReply renewed = m_api->get(QStringLiteral("/auth"));
    QCOMPARE(renewed.status, 200);

    // Signing out with the renewed token ends it and the one it replaced, still in its grace:
    // neither works, and neither renews into a fresh one.
    m_api->setToken(tokenOf(renewed));
    const ApiReply out = m_api->post(QStringLiteral("/auth/logout"), {});
    QCOMPARE(out.status, 200);
    QCOMPARE(out.msg(), QStringLiteral("Sesión cerrada"));
    for (const QString& token : {tokenOf(renewed), user.token}) {
        QCOMPARE(status(token), 401);
        m_api->setToken(token);
        const ApiReply again = m_api->get(QStringLiteral("/auth"));
        QCOMPARE(again.status, 401);
        QVERIFY(!again.json().contains(QStringLiteral("token")));
    }
    m_api->setToken(tokenOf(renewed));
    const ApiReply twice = m_api->post(QStringLiteral("/auth/logout"), {});
    QCOMPARE(twice.status, 401);
    QCOMPARE(twice.msg(), QStringLiteral("Token no válido"));
    m_api->setToken(QString());
    QCOMPARE(m_api->post(QStringLiteral("/auth/logout"), {}).msg(), QStringLiteral("No hay token en la petición"));
}

QTEST_GUILESS_MAIN(ServerSessionsTest)
#include "tst_server_sessions.moc"
