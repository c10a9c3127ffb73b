// Account administration over real HTTP: the developer's list of accounts without a role,
// renaming, giving a role, switching accounts off and on, and the refusals for everyone else.

#include "ApiClient.h"
#include "BackendProcess.h"
#include "TestAccount.h"

#include <QJsonArray>
#include <QSet>
#include <QTest>

#include <memory>

namespace {

QJsonObject loginBody(const TestAccount& account)
{
    return {{QStringLiteral("correo"), account.correo}, {QStringLiteral("password"), account.password}};
}

// The accounts of the administration list, by id.
QMap<QString, QJsonObject> listed(const ApiReply& reply)
{
    QMap<QString, QJsonObject> users;
    for (const QJsonValue& value : reply.json().value(QStringLiteral("usuarios")).toArray()) {
        users.insert(value.toObject().value(QStringLiteral("_id")).toString(), value.toObject());
    }
    return users;
}

} // namespace

class ServerAdminTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void administrationFlow();
    void switchedOffAccountsAreLockedOut();
    void nonDevelopersAreRefused_data();
    void nonDevelopersAreRefused();
    void grantDevNeedsAnExistingAccount();

private:
    TestAccount account(const QString& nombre, bool verified = true);

    BackendProcess m_backend;
    std::unique_ptr<ApiClient> m_api;
    TestAccount m_developer;
};

TestAccount ServerAdminTest::account(const QString& nombre, bool verified)
{
    static int serial = 0;
    m_api->setToken(QString());
    QString problem;
    TestAccount made = TestAccount::create(*m_api, m_backend, nombre,
                                           QStringLiteral("%1.%2@example.com").arg(nombre.toLower()).arg(++serial),
                                           verified, &problem);
    if (made.id.isEmpty()) {
        qWarning("%s", qPrintable(problem));
    }
    return made;
}

void ServerAdminTest::initTestCase()
{
    QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    m_api = std::make_unique<ApiClient>(m_backend.baseUrl());
    m_developer = account(QStringLiteral("Root"));
    QVERIFY(!m_developer.id.isEmpty());
    QVERIFY(m_backend.grantDev(m_developer.correo));
    // The role shows in the next sign-in.
    const ApiReply signedIn = m_api->post(QStringLiteral("/auth/login"), loginBody(m_developer));
    QCOMPARE(signedIn.status, 200);
    QCOMPARE(signedIn.json().value(QStringLiteral("usuario")).toObject().value(QStringLiteral("rol")).toString(),
             QStringLiteral("DEV_ROLE"));
    m_developer.token = signedIn.json().value(QStringLiteral("token")).toString();
}

void ServerAdminTest::administrationFlow()
{
    const TestAccount first = account(QStringLiteral("Nora"));
    const TestAccount second = account(QStringLiteral("Omar"), false);
    const TestAccount third = account(QStringLiteral("Pia"));
    QVERIFY(!first.id.isEmpty() && !second.id.isEmpty() && !third.id.isEmpty());
    m_api->setToken(m_developer.token);

    const ApiReply list = m_api->get(QStringLiteral("/usuarios/user"));
    QCOMPARE(list.status, 200);
    auto users = listed(list);
    QCOMPARE(list.json().value(QStringLiteral("total")).toInt(), users.size());
    QVERIFY(users.contains(first.id) && users.contains(second.id) && users.contains(third.id));
    QVERIFY(!users.contains(m_developer.id));
    const QJsonObject row = users.value(second.id);
    const QStringList keys = row.keys();
    QCOMPARE(
        QSet<QString>(keys.begin(), keys.end()),
        (QSet<QString>{QStringLiteral("rol"), QStringLiteral("estado"), QStringLiteral("_id"), QStringLiteral("nombre"),
                       QStringLiteral("correo"), QStringLiteral("fechaCreacion"), QStringLiteral("__v")}));
    QCOMPARE(row.value(QStringLiteral("rol")).toString(), QString());
    QCOMPARE(row.value(QStringLiteral("estado")).toBool(), true);
    QCOMPARE(row.value(QStringLiteral("correo")).toString(), second.correo);

    // Rename.
    QCOMPARE(
        m_api->put(QStringLiteral("/usuarios/") + first.id, {{QStringLiteral("nombre"), QStringLiteral("Nora Díaz")}})
            .status,
        200);
    users = listed(m_api->get(QStringLiteral("/usuarios/user")));
    QCOMPARE(users.value(first.id).value(QStringLiteral("nombre")).toString(), QStringLiteral("Nora Díaz"));

    // A role outside the two known ones is refused and changes nothing.
    const ApiReply badRole = m_api->put(QStringLiteral("/usuarios/pri/") + third.id,
                                        {{QStringLiteral("rol"), QStringLiteral("ADMIN_ROLE")}});
    QCOMPARE(badRole.status, 400);
    QVERIFY(!badRole.msg().isEmpty());
    QVERIFY(listed(m_api->get(QStringLiteral("/usuarios/user"))).contains(third.id));

    // Either role takes the account off the list.
    QCOMPARE(
        m_api->put(QStringLiteral("/usuarios/pri/") + third.id, {{QStringLiteral("rol"), QStringLiteral("USER_ROLE")}})
            .status,
        200);
    QCOMPARE(
        m_api->put(QStringLiteral("/usuarios/pri/") + second.id, {{QStringLiteral("rol"), QStringLiteral("DEV_ROLE")}})
            .status,
        200);
    users = listed(m_api->get(QStringLiteral("/usuarios/user")));
    QVERIFY(!users.contains(third.id));
    QVERIFY(!users.contains(second.id));
    QVERIFY(users.contains(first.id));

    // The role reaches the account itself.
    m_api->setToken(third.token);
    const ApiReply thirdCheck = m_api->get(QStringLiteral("/auth"));
    QCOMPARE(thirdCheck.json().value(QStringLiteral("usuario")).toObject().value(QStringLiteral("rol")).toString(),
             QStringLiteral("USER_ROLE"));

    // Unknown ids.
    m_api->setToken(m_developer.token);
    QCOMPARE(m_api
                 ->put(QStringLiteral("/usuarios/0123456789abcdef01234567"),
                       {{QStringLiteral("nombre"), QStringLiteral("x")}})
                 .status,
             404);
    QCOMPARE(m_api->remove(QStringLiteral("/usuarios/0123456789abcdef01234567")).status, 404);
    QCOMPARE(m_api
                 ->put(QStringLiteral("/usuarios/pri/0123456789abcdef01234567"),
                       {{QStringLiteral("rol"), QStringLiteral("USER_ROLE")}})
                 .status,
             404);
}

void ServerAdminTest::switchedOffAccountsAreLockedOut()
{
    const TestAccount user = account(QStringLiteral("Quique"));
    QVERIFY(!user.id.isEmpty());
    m_api->setToken(m_developer.token);

    const ApiReply off = m_api->remove(QStringLiteral("/usuarios/") + user.id);
    QCOMPARE(off.status, 200);
    QCOMPARE(
        listed(m_api->get(QStringLiteral("/usuarios/user"))).value(user.id).value(QStringLiteral("estado")).toBool(),
        false);

    // Signed out everywhere, and no way back in.
    m_api->setToken(user.token);
    QCOMPARE(m_api->get(QStringLiteral("/auth")).status, 401);
    m_api->setToken(QString());
    const ApiReply refused = m_api->post(QStringLiteral("/auth/login"), loginBody(user));
    QCOMPARE(refused.status, 403);
    QVERIFY(!refused.msg().isEmpty());
    QVERIFY(!refused.json().contains(QStringLiteral("token")));

    // Switching it on again lets the account sign in; the old session stays ended.
    m_api->setToken(m_developer.token);
    QCOMPARE(m_api->remove(QStringLiteral("/usuarios/") + user.id).status, 200);
    QCOMPARE(
        listed(m_api->get(QStringLiteral("/usuarios/user"))).value(user.id).value(QStringLiteral("estado")).toBool(),
        true);
    m_api->setToken(user.token);
    QCOMPARE(m_api->get(QStringLiteral("/auth")).status, 401);
    m_api->setToken(QString());
    QCOMPARE(m_api->post(QStringLiteral("/auth/login"), loginBody(user)).status, 200);
}

void ServerAdminTest::nonDevelopersAreRefused_data()
{
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("status");

    const QStringList callers{QStringLiteral("no role"), QStringLiteral("USER_ROLE"), QStringLiteral("no token")};
    const QStringList routes{QStringLiteral("list"), QStringLiteral("rename"), QStringLiteral("role"),
                             QStringLiteral("switch")};
    for (const QString& caller : callers) {
        for (const QString& route : routes) {
            QTest::addRow("%s, %s", qPrintable(caller), qPrintable(route))
                << caller << route << (caller == QStringLiteral("no token") ? 401 : 403);
        }
    }
}

void ServerAdminTest::nonDevelopersAreRefused()
{
    QFETCH(QString, caller);
    QFETCH(QString, route);
    QFETCH(int, status);

    const TestAccount target = account(QStringLiteral("Rita"));
    TestAccount self = account(QStringLiteral("Saul"));
    QVERIFY(!target.id.isEmpty() && !self.id.isEmpty());
    if (caller == QStringLiteral("USER_ROLE")) {
        m_api->setToken(m_developer.token);
        QCOMPARE(m_api
                     ->put(QStringLiteral("/usuarios/pri/") + self.id,
                           {{QStringLiteral("rol"), QStringLiteral("USER_ROLE")}})
                     .status,
                 200);
    }
    m_api->setToken(m_developer.token);
    const QJsonObject before = listed(m_api->get(QStringLiteral("/usuarios/user"))).value(target.id);
    QVERIFY(!before.isEmpty());

    m_api->setToken(caller == QStringLiteral("no token") ? QString() : self.token);
    ApiReply refused;
    if (route == QStringLiteral("list")) {
        refused = m_api->get(QStringLiteral("/usuarios/user"));
    } else if (route == QStringLiteral("rename")) {
        refused =
            m_api->put(QStringLiteral("/usuarios/") + target.id, {{QStringLiteral("nombre"), QStringLiteral("Pwned")}});
    } else if (route == QStringLiteral("role")) {
        refused = m_api->put(QStringLiteral("/usuarios/pri/") + target.id,
                             {{QStringLiteral("rol"), QStringLiteral("DEV_ROLE")}});
    } else {
        refused = m_api->remove(QStringLiteral("/usuarios/") + target.id);
    }
    QCOMPARE(refused.status, status);
    QVERIFY(!refused.msg().isEmpty());
    QVERIFY(!refused.json().contains(QStringLiteral("usuarios")));

    m_api->setToken(m_developer.token);
    QCOMPARE(listed(m_api->get(QStringLiteral("/usuarios/user"))).value(target.id), before);
}

void ServerAdminTest::grantDevNeedsAnExistingAccount()
{
    QVERIFY(!m_backend.grantDev(QStringLiteral("nobody-here@example.com")));
}

QTEST_GUILESS_MAIN(ServerAdminTest)
#include "tst_server_admin.moc"
