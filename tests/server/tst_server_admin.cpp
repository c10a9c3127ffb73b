// Account administration over real HTTP: the developer's list of accounts without a role,
// renaming, giving a role, switching accounts off and on, the refusals for everyone else, and
// the guards that keep an active developer.

#include "ApiClient.h"
#include "BackendProcess.h"
#include "SecretLedger.h"
#include "ServerDatabase.h"
#include "TestAccount.h"

#include <QJsonArray>
#include <QNetworkReply>
#include <QSet>
#include <QTest>

#include <memory>

namespace {

// Works for an account from create(), which keeps the password it registered with.
QJsonObject loginBody(const TestAccount& account)
{
    return {{QStringLiteral("correo"), account.correo}, {QStringLiteral("password"), account.password}};
}

// The accounts of the administration list, by id.
QMap<QString, QJsonObject> listed(const ApiReply& reply)
{
    // A reply without "usuarios", such as a refusal, reads as an empty array and gives an empty
    // map, so callers that need the list to be real check for an id they expect in it.
    QMap<QString, QJsonObject> users;
    for (const QJsonValue& value : reply.json().value(QStringLiteral("usuarios")).toArray()) {
        // Two rows with the same id leave one entry, which administrationFlow uses to notice
        // duplicates.
        users.insert(value.toObject().value(QStringLiteral("_id")).toString(), value.toObject());
    }
    return users;
}

} // namespace

// Most of the tests share one server, one client and one developer, all set up in initTestCase.
// The token on m_api is shared state: account() clears it and tests switch it between callers, so
// a test sets the token it needs after making its accounts. Accounts pile up on the server from
// test to test, which is why tests look for ids and not for a fixed number of rows. A test that
// needs an exact number of developers starts its own server.
class ServerAdminTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot once before the tests and cleanupTestCase once after them, wherever
    // they are declared; a failure here keeps the tests from running.
    void initTestCase();
    void cleanupTestCase();
    void administrationFlow();
    void switchedOffAccountsAreLockedOut();
    void nonDevelopersAreRefused_data();
    void nonDevelopersAreRefused();
    void grantDevNeedsAnExistingAccount();
    void developersCannotLockThemselvesOut_data();
    void developersCannotLockThemselvesOut();
    void grantDevSwitchesTheAccountOn();
    void developersSwitchingEachOtherOffKeepOne();

private:
    TestAccount account(const QString& nombre, bool verified = true);

    BackendProcess m_backend;
    // Made in initTestCase, since the client needs the base URL of a server that has started.
    std::unique_ptr<ApiClient> m_api;
    TestAccount m_developer;
};

// Makes an account on the shared server under an address not used before in this run. It leaves
// m_api without a token, so the caller sets one before its next request. A failure is only printed
// and comes back as an empty id, which the caller has to check.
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
    // The first developer cannot come from the API, because its role route refuses callers who are
    // not developers; the backend helper gives the role instead.
    QVERIFY(m_backend.grantDev(m_developer.correo));
    // The role shows in the next sign-in.
    const ApiReply signedIn = m_api->post(QStringLiteral("/auth/login"), loginBody(m_developer));
    QCOMPARE(signedIn.status, 200);
    QCOMPARE(signedIn.json().value(QStringLiteral("usuario")).toObject().value(QStringLiteral("rol")).toString(),
             QStringLiteral("DEV_ROLE"));
    // The later tests act with this session, so no test may switch this account off on the shared
    // server: that would end the session for the tests after it.
    m_developer.token = signedIn.json().value(QStringLiteral("token")).toString();
}

// Checked once at the end, so that it covers what all the tests on the shared server left behind.
// The server that developersSwitchingEachOtherOffKeepOne starts is not covered here and is checked
// there.
void ServerAdminTest::cleanupTestCase()
{
    SSHDESK_VERIFY_NO_SECRETS(m_backend);
}

// Follows three accounts through the list: `first` is only renamed and stays on it, while `second`
// and `third` are given a role and leave it.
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
    // The map holds each id once, so a row sent twice makes the total larger than the map and
    // fails here. The server's total also has to match the rows it sent.
    QCOMPARE(list.json().value(QStringLiteral("total")).toInt(), users.size());
    QVERIFY(users.contains(first.id) && users.contains(second.id) && users.contains(third.id));
    QVERIFY(!users.contains(m_developer.id));
    // The unverified account is the one examined, which also shows that an account is listed
    // whether or not it is verified.
    const QJsonObject row = users.value(second.id);
    const QStringList keys = row.keys();
    // The rows lack "verificado", which the user object of a registration carries; adding it to
    // the list would fail this comparison.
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
    // Read back through the list, so the new name is known to be stored and not just accepted.
    users = listed(m_api->get(QStringLiteral("/usuarios/user")));
    QCOMPARE(users.value(first.id).value(QStringLiteral("nombre")).toString(), QStringLiteral("Nora Díaz"));

    // A role outside the two known ones is refused and changes nothing.
    const ApiReply badRole = m_api->put(QStringLiteral("/usuarios/pri/") + third.id,
                                        {{QStringLiteral("rol"), QStringLiteral("ADMIN_ROLE")}});
    QCOMPARE(badRole.status, 400);
    QVERIFY(!badRole.msg().isEmpty());
    // An account with a role is not listed, so still finding it here shows that the refused role
    // was not stored.
    QVERIFY(listed(m_api->get(QStringLiteral("/usuarios/user"))).contains(third.id));

    // Either role takes the account off the list.
    QCOMPARE(
        m_api->put(QStringLiteral("/usuarios/pri/") + third.id, {{QStringLiteral("rol"), QStringLiteral("USER_ROLE")}})
            .status,
        200);
    // This account was never verified, so giving a role does not depend on verification.
    QCOMPARE(
        m_api->put(QStringLiteral("/usuarios/pri/") + second.id, {{QStringLiteral("rol"), QStringLiteral("DEV_ROLE")}})
            .status,
        200);
    users = listed(m_api->get(QStringLiteral("/usuarios/user")));
    QVERIFY(!users.contains(third.id));
    QVERIFY(!users.contains(second.id));
    // Guards the two checks above: a failed request would give an empty map, in which the other
    // two would be missing as well.
    QVERIFY(users.contains(first.id));

    // The role reaches the account itself.
    m_api->setToken(third.token);
    // This token was issued before the role was given, so the server has to read the role from the
    // account as it is now and not from the time of sign-in.
    const ApiReply thirdCheck = m_api->get(QStringLiteral("/auth"));
    QCOMPARE(thirdCheck.json().value(QStringLiteral("usuario")).toObject().value(QStringLiteral("rol")).toString(),
             QStringLiteral("USER_ROLE"));

    // Unknown ids.
    m_api->setToken(m_developer.token);
    // These requests carry the developer's token, so a 404 is about the id and not about the
    // caller's rights.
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

// remove() on an account's route deletes nothing: it flips "estado", so the first call switches
// the account off and a second one switches it on again. A request repeated by mistake would
// therefore undo itself.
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
    // The password is right, so the refusal is about the account being off; a wrong password gets
    // 400, as the account tests show.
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

// Three callers times four routes make twelve rows, named like "USER_ROLE, rename". A caller
// without a token is unknown and gets 401; one with a session but without the developer role gets
// 403.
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

// Sends one forbidden request and compares the target's row in the list before and after it, so a
// server that refuses but makes the change anyway fails too.
void ServerAdminTest::nonDevelopersAreRefused()
{
    QFETCH(QString, caller);
    QFETCH(QString, route);
    QFETCH(int, status);

    const TestAccount target = account(QStringLiteral("Rita"));
    TestAccount self = account(QStringLiteral("Saul"));
    QVERIFY(!target.id.isEmpty() && !self.id.isEmpty());
    // A new account has no role, so only the USER_ROLE rows need this step; the other rows use the
    // account as it was made.
    if (caller == QStringLiteral("USER_ROLE")) {
        m_api->setToken(m_developer.token);
        QCOMPARE(m_api
                     ->put(QStringLiteral("/usuarios/pri/") + self.id,
                           {{QStringLiteral("rol"), QStringLiteral("USER_ROLE")}})
                     .status,
                 200);
    }
    m_api->setToken(m_developer.token);
    // The target has no role, which is what makes it visible in the list. Had the refused "role"
    // request gone through, its row would be gone and the last comparison would fail.
    const QJsonObject before = listed(m_api->get(QStringLiteral("/usuarios/user"))).value(target.id);
    QVERIFY(!before.isEmpty());

    // For the USER_ROLE rows this token is older than the role. It has to stay valid, since those
    // rows expect 403 and an ended session would give 401.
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
    // For the "list" rows: the refusal must not carry the accounts along with its error status.
    QVERIFY(!refused.json().contains(QStringLiteral("usuarios")));

    m_api->setToken(m_developer.token);
    QCOMPARE(listed(m_api->get(QStringLiteral("/usuarios/user"))).value(target.id), before);
}

void ServerAdminTest::grantDevNeedsAnExistingAccount()
{
    // account() puts a serial number in the addresses it makes, so this one cannot belong to an
    // account on the shared server.
    QVERIFY(!m_backend.grantDev(QStringLiteral("nobody-here@example.com")));
}

// `change` picks the request as well as its content: a role name is sent to the role route, while
// an empty string means switching the account off.
void ServerAdminTest::developersCannotLockThemselvesOut_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("msg");

    QTest::newRow("demote") << QStringLiteral("USER_ROLE")
                            << QStringLiteral("No puede quitarse a sí mismo el rol de desarrollador");
    QTest::newRow("switch off") << QString() << QStringLiteral("No puede desactivar su propia cuenta");
}

void ServerAdminTest::developersCannotLockThemselvesOut()
{
    QFETCH(QString, change);
    QFETCH(QString, msg);

    // Joins three columns into one text, such as "DEV_ROLE 1 4", because value() returns a single
    // column. With `version` in it, a write that moves that number but leaves role and state as
    // they were is noticed too.
    const char* rowSql = "SELECT rol || ' ' || estado || ' ' || version FROM users WHERE id = ?";
    // Looks into the database beside the running server, read-only by default, since the developer
    // is not on the API's list of accounts.
    const QVariant before = ServerDatabase(m_backend.databasePath()).value(rowSql, {m_developer.id});
    // An invalid value stands for a failed query or a missing row; without this check, two
    // failures would compare equal and pass.
    QVERIFY(before.isValid());
    m_api->setToken(m_developer.token);
    const ApiReply refused = change.isEmpty() ? m_api->remove(QStringLiteral("/usuarios/") + m_developer.id)
                                              : m_api->put(QStringLiteral("/usuarios/pri/") + m_developer.id,
                                                           {{QStringLiteral("rol"), change}});
    QCOMPARE(refused.status, 403);
    // The wording is part of the test, so a change to the server's message has to be made in the
    // data rows as well.
    QCOMPARE(refused.msg(), msg);
    QVERIFY(!refused.json().contains(QStringLiteral("usuario")));
    QCOMPARE(ServerDatabase(m_backend.databasePath()).value(rowSql, {m_developer.id}), before);
    // Still signed in, still a developer.
    QCOMPARE(m_api->get(QStringLiteral("/usuarios/user")).status, 200);
}

void ServerAdminTest::grantDevSwitchesTheAccountOn()
{
    const TestAccount user = account(QStringLiteral("Tito"));
    QVERIFY(!user.id.isEmpty());
    m_api->setToken(m_developer.token);
    QCOMPARE(m_api->remove(QStringLiteral("/usuarios/") + user.id).status, 200);
    m_api->setToken(QString());
    // Proves that the account is really off, so that the sign-in after grantDev shows a change.
    QCOMPARE(m_api->post(QStringLiteral("/auth/login"), loginBody(user)).status, 403);

    // The operator's way back for an administrator who was switched off.
    QVERIFY(m_backend.grantDev(user.correo));
    const ApiReply signedIn = m_api->post(QStringLiteral("/auth/login"), loginBody(user));
    QCOMPARE(signedIn.status, 200);
    const QJsonObject usuario = signedIn.json().value(QStringLiteral("usuario")).toObject();
    QCOMPARE(usuario.value(QStringLiteral("rol")).toString(), QStringLiteral("DEV_ROLE"));
    QCOMPARE(usuario.value(QStringLiteral("estado")).toBool(), true);
}

// The outcome is checked and not the order, because either request may be handled first. Exactly
// one active developer must be left after each round: none would lock the developers out, and two
// would mean that neither change was made.
void ServerAdminTest::developersSwitchingEachOtherOffKeepOne()
{
    // A server of its own with exactly two developers, who switch each other off at the same
    // moment, several times over: whichever way the two requests interleave, one stays.
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    QString problem;
    const TestAccount ana =
        TestAccount::create(api, backend, QStringLiteral("Ana"), QStringLiteral("ana@example.com"), true, &problem);
    const TestAccount beto =
        TestAccount::create(api, backend, QStringLiteral("Beto"), QStringLiteral("beto@example.com"), true, &problem);
    QVERIFY2(!ana.id.isEmpty() && !beto.id.isEmpty(), qPrintable(problem));
    // Counted in the database, as the API's list leaves out accounts that have a role.
    const char* activeDevelopers = "SELECT COUNT(*) FROM users WHERE rol = 'DEV_ROLE' AND estado = 1";

    // Each round ends with one of the two switched off. grantDev switches an account on again, so
    // these calls restore the starting point without having to know which one it was.
    for (int round = 0; round < 5; ++round) {
        QVERIFY(backend.grantDev(ana.correo));
        QVERIFY(backend.grantDev(beto.correo));
        // Each developer needs a client of their own, because the token belongs to the client.
        // They sign in afresh each round, since switching an account off ends its sessions for
        // good.
        ApiClient asAna(backend.baseUrl());
        ApiClient asBeto(backend.baseUrl());
        // The pairs hold pointers because the elements of an initializer list are copies, and the
        // token has to reach asAna and asBeto themselves.
        for (auto [client, who] : {std::pair{&asAna, &ana}, std::pair{&asBeto, &beto}}) {
            const ApiReply signedIn = client->post(QStringLiteral("/auth/login"), loginBody(*who));
            QCOMPARE(signedIn.status, 200);
            client->setToken(signedIn.json().value(QStringLiteral("token")).toString());
        }
        // Both requests are started before either is waited for. Waiting for the first reply
        // before starting the second would run them one after the other, and the test would no
        // longer cover requests that overlap.
        QNetworkReply* offBeto = asAna.startRemove(QStringLiteral("/usuarios/") + beto.id);
        QNetworkReply* offAna = asBeto.startRemove(QStringLiteral("/usuarios/") + ana.id);
        const ApiReply first = ApiClient::wait(offBeto);
        const ApiReply second = ApiClient::wait(offAna);
        QCOMPARE(ServerDatabase(backend.databasePath()).value(activeDevelopers).toLongLong(), 1);
        // One change went through; the other was refused with a reason (its caller was switched
        // off before it: no session any more, or no longer an active developer).
        QCOMPARE(int(first.status == 200) + int(second.status == 200), 1);
        for (const ApiReply* answer : {&first, &second}) {
            if (answer->status != 200) {
                QVERIFY2(answer->status == 401 || answer->status == 403, answer->body.constData());
                QVERIFY(!answer->msg().isEmpty());
            }
        }
    }
    // This server is not m_backend, so cleanupTestCase does not check it.
    SSHDESK_VERIFY_NO_SECRETS(backend);
}

QTEST_GUILESS_MAIN(ServerAdminTest)
#include "tst_server_admin.moc"
