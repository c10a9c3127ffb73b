// Two server instances on one PostgreSQL database behind a real nginx that alternates between
// them: an account registered on one is verified on the other, hosts saved through either appear
// in one list, an account switched off is refused by both, sign-in failures counted on one make
// the other wait, and hosts created at the same moment through both are each stored exactly once;
// under a stream of creations, one instance frozen past nginx's timeout and the other killed,
// every creation sent again with its Idempotency-Key loses nothing answered and stores nothing twice.

#include "ApiClient.h"
#include "BackendProcess.h"
#include "NginxProxy.h"
#include "ServerDatabase.h"
#include "TestAccount.h"
#include "TestPostgres.h"

#include <QJsonArray>
#include <QMap>
#include <QNetworkReply>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Builds the JSON of one host for POST /host. The password is derived from the name, so "uno" gets
// "pw-uno"; a test that reads a host back can then work out the password to expect without keeping
// a table.
QJsonObject hostBody(const QString& owner, const QString& nombre)
{
    return {{QStringLiteral("nombre"), nombre},
            {QStringLiteral("usuario"), QStringLiteral("deploy")},
            {QStringLiteral("owner"), owner},
            {QStringLiteral("direccionip"), QStringLiteral("192.0.2.20")},
            {QStringLiteral("port"), 22},
            {QStringLiteral("password"), QStringLiteral("pw-") + nombre},
            {QStringLiteral("img"), QStringLiteral("assets/icons/ubuntu.svg")}};
}

// Names in the order the server listed them, so callers can compare order as well as content. A
// body that is not a JSON object, or one without "conexiones", gives an empty list, and the
// caller's comparison then fails with a readable difference.
QStringList hostNames(const ApiReply& reply)
{
    QStringList names;
    const QJsonArray hosts = reply.json().value(QStringLiteral("conexiones")).toArray();
    for (const auto& host : hosts) {
        names << host.toObject().value(QStringLiteral("nombre")).toString();
    }
    return names;
}

QJsonObject login(const QString& correo, const QString& password)
{
    return {{QStringLiteral("correo"), correo}, {QStringLiteral("password"), password}};
}

} // namespace

class ScaleInstancesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void requestsAlternateBetweenInstances();
    void registeredOnOneVerifiedOnTheOther();
    void hostsFromBothInOneList();
    void switchedOffAccountRefusedByBoth();
    void signInFailuresCountOnEveryInstance();
    void concurrentCreationStoresEachHostOnce();
    void repeatedCreationsSurviveKilledAndFrozenInstances();

private:
    // The code mailed for `correo`, by whichever instance sent it.
    QString latestCode(const QString& correo) const;
    // The client that talks to one instance without the proxy. The index is 0 or 1 and is not
    // range-checked; m_direct is filled in the same order as m_instances, so direct(i) reaches
    // m_instances[i].
    ApiClient& direct(int instance) { return *m_direct[static_cast<std::size_t>(instance)]; }

    // Kept after setup because the concurrency test opens the database itself to count rows.
    QString m_databaseUrl;
    // Members are destroyed in reverse order, so the clients and the proxy go before the instances
    // they send requests to, even when cleanupTestCase() returned early.
    std::vector<std::unique_ptr<BackendProcess>> m_instances;
    std::vector<std::unique_ptr<ApiClient>> m_direct;
    NginxProxy m_proxy;
    std::unique_ptr<ApiClient> m_viaProxy;
};

void ScaleInstancesTest::initTestCase()
{
    // A failed check in initTestCase() makes Qt Test skip the test slots, so none of them has to
    // cope with missing instances.
    QVERIFY2(TestPostgres::enabled(), "needs the postgres fixture (run through ctest)");
    QString error;
    m_databaseUrl = TestPostgres::createDatabase(&error);
    QVERIFY2(!m_databaseUrl.isEmpty(), qPrintable(error));

    // The first instance makes the key file; the second uses a copy of the same key, as every
    // instance on one database must.
    BackendProcess::Options first;
    first.databaseUrl = m_databaseUrl;
    m_instances.push_back(std::make_unique<BackendProcess>(first));
    // Has to succeed before the second instance is configured, because that one is given the path
    // of this one's key file.
    QVERIFY2(m_instances[0]->start(), qPrintable(m_instances[0]->errorString()));
    // Copying the options keeps the same database URL; the key file is the one setting that is
    // then changed.
    BackendProcess::Options second = first;
    second.keyFile = m_instances[0]->keyFilePath();
    m_instances.push_back(std::make_unique<BackendProcess>(second));
    QVERIFY2(m_instances[1]->start(), qPrintable(m_instances[1]->errorString()));

    for (const auto& instance : m_instances) {
        m_direct.push_back(std::make_unique<ApiClient>(instance->baseUrl()));
    }
    // Started last, since nginx is given the ports of instances that are already up. The order of
    // the ports is the order of m_instances.
    QVERIFY2(m_proxy.start({m_instances[0]->port(), m_instances[1]->port()}), qPrintable(m_proxy.errorString()));
    m_viaProxy = std::make_unique<ApiClient>(m_proxy.baseUrl());
}

// Stops the proxy first, so it no longer passes requests to instances that are going away. Each
// instance must then end with exit code 0, which turns an unclean shutdown into a test failure.
void ScaleInstancesTest::cleanupTestCase()
{
    m_proxy.stop();
    for (const auto& instance : m_instances) {
        QCOMPARE(instance->stop(), 0);
    }
}

// Asks the instances in turn and returns the first code found. Needed for mail sent through the
// proxy, where the test does not know which instance handled the registration. Empty when neither
// has a code for the address.
QString ScaleInstancesTest::latestCode(const QString& correo) const
{
    for (const auto& instance : m_instances) {
        const QString code = instance->latestCode(correo);
        if (!code.isEmpty()) {
            return code;
        }
    }
    return {};
}

void ScaleInstancesTest::requestsAlternateBetweenInstances()
{
    // The access log covers the proxy's whole life, so the lines already there are counted first
    // and cut off below. With 2 earlier lines, mid(2) leaves just the six requests made here.
    const QStringList before = m_proxy.upstreams();
    for (int i = 0; i < 6; ++i) {
        // No token is set on this client, so 401 is the expected answer; it shows that a backend
        // replied and not just nginx failing to reach one.
        QCOMPARE(m_viaProxy->get(QStringLiteral("/auth")).status, 401);
    }
    const QStringList served = m_proxy.upstreams().mid(before.size());
    QCOMPARE(served.size(), 6);
    const QString first = QStringLiteral("127.0.0.1:%1").arg(m_instances[0]->port());
    const QString second = QStringLiteral("127.0.0.1:%1").arg(m_instances[1]->port());
    // Compares each request with the one before it, so it does not matter which instance took the
    // first turn. The port check also rules out any other upstream text in the log.
    for (int i = 1; i < served.size(); ++i) {
        QVERIFY2(served[i] != served[i - 1], qPrintable(served.join(QLatin1Char(' '))));
        QVERIFY(served[i] == first || served[i] == second);
    }
}

void ScaleInstancesTest::registeredOnOneVerifiedOnTheOther()
{
    // Directly: registered on the first instance, its code checked by the second.
    const QString correo = QStringLiteral("ana@example.com");
    const QString password = QStringLiteral("Clave#Ana-9x");
    const ApiReply registered =
        direct(0).post(QStringLiteral("/usuarios"), {{QStringLiteral("nombre"), QStringLiteral("Ana")},
                                                     {QStringLiteral("correo"), correo},
                                                     {QStringLiteral("password"), password}});
    QCOMPARE(registered.status, 201);
    // The second instance mailed nothing for this address, so when it accepts the code below it
    // can only know it through the shared database.
    QCOMPARE(m_instances[1]->latestCode(correo), QString());
    // A wrong code first: the second instance must really compare codes, and one failed try must
    // not spoil the right code that follows.
    const ApiReply wrong = direct(1).post(
        QStringLiteral("/usuarios/verify"),
        {{QStringLiteral("codigoVerificacion"), QStringLiteral("000000")}, {QStringLiteral("correo"), correo}});
    QCOMPARE(wrong.status, 400);
    const ApiReply verified = direct(1).post(
        QStringLiteral("/usuarios/verify"), {{QStringLiteral("codigoVerificacion"), m_instances[0]->latestCode(correo)},
                                             {QStringLiteral("correo"), correo}});
    QCOMPARE(verified.status, 200);
    QVERIFY(verified.json().value(QStringLiteral("usuario")).toObject().value(QStringLiteral("verificado")).toBool());
    // The session made on the second instance is known to the first.
    direct(0).setToken(verified.json().value(QStringLiteral("token")).toString());
    QCOMPARE(direct(0).get(QStringLiteral("/auth")).status, 200);
    // Clears the token so that the next request, and later tests using this client, go out without
    // a session.
    direct(0).setToken({});
    // The code is used up on both.
    QCOMPARE(direct(0)
                     .post(QStringLiteral("/usuarios/verify"),
                           {{QStringLiteral("codigoVerificacion"), m_instances[0]->latestCode(correo)},
                            {QStringLiteral("correo"), correo}})
                     .status /
                 100,
             4);

    // Through the proxy: registration and verification land on different instances.
    QString problem;
    // The false leaves the account unverified, unlike the calls with true in the other tests,
    // because the verification is done by hand below through the proxy.
    const TestAccount viaProxy = TestAccount::create(*m_viaProxy, *m_instances[0], QStringLiteral("Beto"),
                                                     QStringLiteral("beto@example.com"), false, &problem);
    QVERIFY2(problem.isEmpty() || !viaProxy.id.isEmpty(), qPrintable(problem));
    // Looks on both instances, since the round-robin decides which one sent the mail.
    const QString code = latestCode(QStringLiteral("beto@example.com"));
    QVERIFY(!code.isEmpty());
    const ApiReply proxied = m_viaProxy->post(
        QStringLiteral("/usuarios/verify"),
        {{QStringLiteral("codigoVerificacion"), code}, {QStringLiteral("correo"), QStringLiteral("beto@example.com")}});
    QCOMPARE(proxied.status, 200);
    // Signing in takes another turn of the proxy, so the verified state has to be readable from
    // the database and not just from the memory of the instance that set it.
    QCOMPARE(
        m_viaProxy->post(QStringLiteral("/auth/login"), login(QStringLiteral("beto@example.com"), viaProxy.password))
            .status,
        200);
}

void ScaleInstancesTest::hostsFromBothInOneList()
{
    QString problem;
    const TestAccount owner = TestAccount::create(direct(0), *m_instances[0], QStringLiteral("Carla"),
                                                  QStringLiteral("carla@example.com"), true, &problem);
    QVERIFY2(!owner.id.isEmpty(), qPrintable(problem));
    // One session, opened on the first instance, is used on both direct clients and the proxy, so
    // each request also depends on sessions being shared.
    for (auto& client : m_direct) {
        client->setToken(owner.token);
    }
    m_viaProxy->setToken(owner.token);
    // The three creations run one after another, each waiting for its answer, which is what gives
    // the list below a definite order: uno, dos, tres.
    QCOMPARE(direct(0).post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("uno"))).status, 201);
    QCOMPARE(direct(1).post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("dos"))).status, 201);
    QCOMPARE(m_viaProxy->post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("tres"))).status, 201);

    // Each instance, and the proxy on both of its turns, lists the same hosts in the same order,
    // and opens the password sealed by the other instance.
    const QStringList expected{QStringLiteral("uno"), QStringLiteral("dos"), QStringLiteral("tres")};
    QCOMPARE(hostNames(direct(0).get(QStringLiteral("/host/listar/") + owner.id)), expected);
    QCOMPARE(hostNames(direct(1).get(QStringLiteral("/host/listar/") + owner.id)), expected);
    QCOMPARE(hostNames(m_viaProxy->get(QStringLiteral("/host/listar/") + owner.id)), expected);
    QCOMPARE(hostNames(m_viaProxy->get(QStringLiteral("/host/listar/") + owner.id)), expected);
    const QJsonArray hosts =
        direct(0).get(QStringLiteral("/host/listar/") + owner.id).json().value(QStringLiteral("conexiones")).toArray();
    // Reads each host from both instances, 3 hosts by 2 clients. The password has to come back as
    // "pw-" plus the name, which an instance could not produce for the other's hosts if its key
    // differed.
    for (const auto& host : hosts) {
        const QString id = host.toObject().value(QStringLiteral("_id")).toString();
        const QString nombre = host.toObject().value(QStringLiteral("nombre")).toString();
        for (auto& client : m_direct) {
            const ApiReply one = client->get(QStringLiteral("/host/hostpersonal/") + id);
            QCOMPARE(one.status, 200);
            QCOMPARE(one.json().value(QStringLiteral("password")).toString(), QStringLiteral("pw-") + nombre);
        }
    }
    for (auto& client : m_direct) {
        client->setToken({});
    }
    m_viaProxy->setToken({});
}

void ScaleInstancesTest::switchedOffAccountRefusedByBoth()
{
    QString problem;
    const TestAccount developer = TestAccount::create(direct(1), *m_instances[1], QStringLiteral("Dora"),
                                                      QStringLiteral("dora@example.com"), true, &problem);
    QVERIFY2(!developer.id.isEmpty(), qPrintable(problem));
    // The role is granted through the instance's helper, not over HTTP. The developer's session is
    // needed below to switch off somebody else's account.
    QVERIFY(m_instances[1]->grantDev(QStringLiteral("dora@example.com")));
    const TestAccount user = TestAccount::create(direct(0), *m_instances[0], QStringLiteral("Eva"),
                                                 QStringLiteral("eva@example.com"), true, &problem);
    QVERIFY2(!user.id.isEmpty(), qPrintable(problem));
    // Signed in on both instances before being switched off.
    const ApiReply onSecond =
        direct(1).post(QStringLiteral("/auth/login"), login(QStringLiteral("eva@example.com"), user.password));
    QCOMPARE(onSecond.status, 200);
    // One session from each instance, so the loop below can present each token to the instance
    // that issued it and to the other one.
    const QString tokens[] = {user.token, onSecond.json().value(QStringLiteral("token")).toString()};

    m_viaProxy->setToken(developer.token);
    const ApiReply off = m_viaProxy->remove(QStringLiteral("/usuarios/") + user.id);
    // Cleared before the status is checked: QCOMPARE leaves the function on failure, and the
    // developer's token would otherwise stay on the shared proxy client.
    m_viaProxy->setToken({});
    QCOMPARE(off.status, 200);

    // Two instances by two tokens. The old sessions must give 401, also for the user's own host
    // list, while a fresh sign-in with the right password gives 403, which tells a switched-off
    // account from wrong credentials.
    for (int instance = 0; instance < 2; ++instance) {
        for (const QString& token : tokens) {
            direct(instance).setToken(token);
            QCOMPARE(direct(instance).get(QStringLiteral("/auth")).status, 401);
            QCOMPARE(direct(instance).get(QStringLiteral("/host/listar/") + user.id).status, 401);
        }
        direct(instance).setToken({});
        QCOMPARE(direct(instance)
                     .post(QStringLiteral("/auth/login"), login(QStringLiteral("eva@example.com"), user.password))
                     .status,
                 403);
    }
}

void ScaleInstancesTest::signInFailuresCountOnEveryInstance()
{
    QString problem;
    const TestAccount account = TestAccount::create(direct(0), *m_instances[0], QStringLiteral("Fede"),
                                                    QStringLiteral("fede@example.com"), true, &problem);
    QVERIFY2(!account.id.isEmpty(), qPrintable(problem));
    const QJsonObject wrong = login(account.correo, QStringLiteral("Wrong#Pass-1"));
    // Five failures spread over both instances spend the free ones; the next attempt waits on
    // either instance, even with the right password.
    for (int i = 0; i < 5; ++i) {
        // The turns go 0, 1, 0, 1, 0: three failures on the first instance and two on the second.
        // Neither reaches five alone, so the 429 below can only come from a count they share.
        QCOMPARE(direct(i % 2).post(QStringLiteral("/auth/login"), wrong).status, 400);
    }
    for (int instance = 0; instance < 2; ++instance) {
        const ApiReply refused =
            direct(instance).post(QStringLiteral("/auth/login"), login(account.correo, account.password));
        QCOMPARE(refused.status, 429);
    }
}

void ScaleInstancesTest::concurrentCreationStoresEachHostOnce()
{
    QString problem;
    const TestAccount owner = TestAccount::create(direct(1), *m_instances[1], QStringLiteral("Gala"),
                                                  QStringLiteral("gala@example.com"), true, &problem);
    QVERIFY2(!owner.id.isEmpty(), qPrintable(problem));
    // Plain pointers to clients owned by the fixture; the vector just lets the test loop over the
    // three ways in.
    std::vector<ApiClient*> clients{m_direct[0].get(), m_direct[1].get(), m_viaProxy.get()};
    for (ApiClient* client : clients) {
        client->setToken(owner.token);
    }
    // All requests leave before any answer is read: 3 ways in, 15 hosts each.
    constexpr int perClient = 15;
    // Keyed by host name, so a failed answer can be reported with its host. Names run from c0-0 to
    // c2-14, all different, which gives 3 x 15 = 45 entries.
    QMap<QString, QNetworkReply*> pending;
    for (int i = 0; i < perClient; ++i) {
        for (std::size_t c = 0; c < clients.size(); ++c) {
            const QString nombre = QStringLiteral("c%1-%2").arg(c).arg(i);
            pending.insert(nombre, clients[c]->startPost(QStringLiteral("/host"), hostBody(owner.id, nombre)));
        }
    }
    QSet<QString> ids;
    // Waits for the replies in key order, not in the order they finish. That works because
    // ApiClient::wait() returns at once for a reply that is already complete.
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        const ApiReply answer = ApiClient::wait(it.value());
        QVERIFY2(answer.status == 201, qPrintable(it.key() + QStringLiteral(": ") + QString::fromUtf8(answer.body)));
        ids.insert(answer.json().value(QStringLiteral("_id")).toString());
    }
    // A set drops repeats, so 45 ids mean that no two creations were given the same one.
    QCOMPARE(ids.size(), pending.size());

    const QStringList listed = hostNames(m_viaProxy->get(QStringLiteral("/host/listar/") + owner.id));
    // The length shows that nothing is missing or extra, the set that no name is repeated, and the
    // loop that each requested name is there once.
    QCOMPARE(listed.size(), pending.size());
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), pending.size());
    for (const QString& nombre : pending.keys()) {
        QVERIFY2(listed.count(nombre) == 1, qPrintable(nombre));
    }
    // Counts the rows in the database itself, so a duplicate or lost host could not be hidden by
    // how the server builds its list.
    ServerDatabase db(m_databaseUrl);
    QCOMPARE(db.value("SELECT COUNT(*) FROM hosts WHERE owner = ?", {owner.id}).toLongLong(), qint64{pending.size()});
    for (ApiClient* client : clients) {
        client->setToken({});
    }
}

void ScaleInstancesTest::repeatedCreationsSurviveKilledAndFrozenInstances()
{
    // Instances of this test's own, since both are stopped, behind an nginx that gives up on an
    // answer after two seconds.
    BackendProcess::Options options;
    options.databaseUrl = m_databaseUrl;
    options.keyFile = m_instances[0]->keyFilePath();
    std::vector<std::unique_ptr<BackendProcess>> instances;
    for (int i = 0; i < 2; ++i) {
        instances.push_back(std::make_unique<BackendProcess>(options));
        QVERIFY2(instances.back()->start(), qPrintable(instances.back()->errorString()));
    }
    NginxProxy proxy;
    QVERIFY2(proxy.start({instances[0]->port(), instances[1]->port()}, 2), qPrintable(proxy.errorString()));
    ApiClient client(proxy.baseUrl());
    QString problem;
    const TestAccount owner = TestAccount::create(direct(0), *m_instances[0], QStringLiteral("Hugo"),
                                                  QStringLiteral("hugo@example.com"), true, &problem);
    QVERIFY2(!owner.id.isEmpty(), qPrintable(problem));
    client.setToken(owner.token);
    const auto frozen = static_cast<pid_t>(instances[1]->processId());
    const auto killed = static_cast<pid_t>(instances[0]->processId());

    // A creation every 40 ms, each with a key of its own. Along the way one instance is frozen
    // for three seconds (nginx answers 504 for what it holds), and once it is back the other is
    // killed with requests in flight (502, or passed on to the woken one).
    constexpr int creations = 120;
    QList<QNetworkReply*> sent;
    QTimer pace;
    pace.setInterval(40);
    connect(&pace, &QTimer::timeout, this, [&] {
        const int i = static_cast<int>(sent.size());
        if (i == 10) {
            ::kill(frozen, SIGSTOP);
        } else if (i == 85) {
            ::kill(frozen, SIGCONT);
        } else if (i == 95) {
            ::kill(killed, SIGKILL);
        }
        client.setHeader("Idempotency-Key", QByteArray("load-") + QByteArray::number(i));
        sent << client.startPost(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("carga-%1").arg(i)));
        if (sent.size() == creations) {
            pace.stop();
        }
    });
    pace.start();
    QVERIFY(QTest::qWaitFor([&] { return sent.size() == creations; }, 60000));
    ::kill(frozen, SIGCONT);
    QList<ApiReply> first;
    for (QNetworkReply* reply : sent) {
        first << ApiClient::wait(reply);
    }
    // The frozen instance was seen: nginx gave up on some of the creations it held.
    QVERIFY(std::any_of(first.cbegin(), first.cend(), [](const ApiReply& answer) { return answer.status == 504; }));

    // Every request sent again with its key, now that one instance is left.
    for (int i = 0; i < creations; ++i) {
        client.setHeader("Idempotency-Key", QByteArray("load-") + QByteArray::number(i));
        const ApiReply again =
            client.post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("carga-%1").arg(i)));
        QVERIFY2(again.status == 201, qPrintable(QStringLiteral("%1: %2").arg(i).arg(QString::fromUtf8(again.body))));
        if (first[i].status == 201) {
            // Acknowledged before: the same host, not lost and not made again.
            QCOMPARE(again.json().value(QStringLiteral("_id")), first[i].json().value(QStringLiteral("_id")));
        }
    }
    const QStringList listed = hostNames(client.get(QStringLiteral("/host/listar/") + owner.id));
    QCOMPARE(listed.size(), creations);
    for (int i = 0; i < creations; ++i) {
        QVERIFY2(listed.count(QStringLiteral("carga-%1").arg(i)) == 1, qPrintable(QString::number(i)));
    }
    client.setHeader("Idempotency-Key", QByteArray());
    proxy.stop();
}

// Creates a QCoreApplication without a GUI, which is enough for the network requests and the event
// loops that wait for them.
QTEST_GUILESS_MAIN(ScaleInstancesTest)
#include "tst_scale_instances.moc"
