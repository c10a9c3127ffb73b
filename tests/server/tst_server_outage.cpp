// PostgreSQL stopped under a running server, as a crash stops it: every request that needs the
// database is answered 503 with Retry-After (not a 500), and once the database is back the same
// server process answers again with everything it had stored. The cluster is the test's own, so
// stopping it disturbs no other test.

#include "ApiClient.h"
#include "BackendProcess.h"
#include "ServerDatabase.h"
#include "TestAccount.h"
#include "TestPostgres.h"

#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

namespace {

QJsonObject hostBody(const QString& owner, const QString& nombre)
{
    return {{QStringLiteral("nombre"), nombre},
            {QStringLiteral("usuario"), QStringLiteral("deploy")},
            {QStringLiteral("owner"), owner},
            {QStringLiteral("direccionip"), QStringLiteral("192.0.2.40")},
            {QStringLiteral("port"), 22},
            {QStringLiteral("password"), QStringLiteral("pw-") + nombre},
            {QStringLiteral("img"), QStringLiteral("assets/icons/ubuntu.svg")}};
}

QStringList hostNames(const ApiReply& reply)
{
    QStringList names;
    for (const QJsonValue& host : reply.json().value(QStringLiteral("conexiones")).toArray()) {
        names << host.toObject().value(QStringLiteral("nombre")).toString();
    }
    return names;
}

} // namespace

class ServerOutageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void stoppedDatabaseAnswersRetryLater();

private:
    bool cluster(const QString& command);

    QTemporaryDir m_clusterInfo;
    bool m_started = false;
};

bool ServerOutageTest::cluster(const QString& command)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(qEnvironmentVariable("SSHDESK_POSTGRES_SCRIPT"), {command, m_clusterInfo.path()});
    const bool ok =
        script.waitForFinished(120000) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    if (!ok) {
        qWarning("postgres-fixture.sh %s: %s", qPrintable(command), script.readAll().constData());
    }
    return ok;
}

void ServerOutageTest::initTestCase()
{
    QVERIFY(m_clusterInfo.isValid());
    QVERIFY2(cluster(QStringLiteral("start")), "the test's own PostgreSQL cluster did not start");
    m_started = true;
    // BackendProcess and TestPostgres find the cluster through this variable.
    qputenv("SSHDESK_TEST_POSTGRES", m_clusterInfo.path().toUtf8());
}

void ServerOutageTest::cleanupTestCase()
{
    if (m_started) {
        cluster(QStringLiteral("stop"));
    }
}

void ServerOutageTest::stoppedDatabaseAnswersRetryLater()
{
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    QString problem;
    const TestAccount owner =
        TestAccount::create(api, backend, QStringLiteral("Yago"), QStringLiteral("yago@example.com"), true, &problem);
    QVERIFY2(!owner.id.isEmpty(), qPrintable(problem));
    api.setToken(owner.token);
    QCOMPARE(api.post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("antes"))).status, 201);
    const QString list = QStringLiteral("/host/listar/") + owner.id;

    // The test clusters acknowledge commits before they reach the disk (synchronous_commit off):
    // what was answered is written out first, so the crash below loses nothing of it.
    QVERIFY(ServerDatabase(backend.databasePath(), ServerDatabase::Access::Writable).run("CHECKPOINT") >= 0);
    QVERIFY(cluster(QStringLiteral("halt")));
    const std::vector<std::pair<const char*, std::function<ApiReply()>>> requests{
        {"host list", [&] { return api.get(list); }},
        {"host creation",
         [&] { return api.post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("durante"))); }},
        {"token renewal", [&] { return api.get(QStringLiteral("/auth")); }},
        {"sign-in",
         [&] {
             return api.post(QStringLiteral("/auth/login"),
                             {{QStringLiteral("correo"), owner.correo}, {QStringLiteral("password"), owner.password}});
         }},
    };
    // Twice round: the first finds the pool's open connections broken, the second finds no
    // database to open new ones to.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [what, request] : requests) {
            const ApiReply reply = request();
            QVERIFY2(reply.status == 503, what);
            QVERIFY2(reply.header("Retry-After") == "2", what);
            QCOMPARE(
                reply.msg(),
                QStringLiteral("El servicio no está disponible por un momento, intente de nuevo en unos segundos"));
        }
    }

    QVERIFY(cluster(QStringLiteral("resume")));
    // The server comes back by itself: it is asked again as its answer says, until it answers.
    ApiReply listed;
    for (int attempt = 0; attempt < 30 && listed.status != 200; ++attempt) {
        listed = api.get(list);
        if (listed.status != 200) {
            QCOMPARE(listed.status, 503);
            QThread::sleep(2);
        }
    }
    QCOMPARE(listed.status, 200);
    QCOMPARE(hostNames(listed), QStringList{QStringLiteral("antes")});
    QCOMPARE(api.post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("despues"))).status, 201);
    QCOMPARE(hostNames(api.get(list)), (QStringList{QStringLiteral("antes"), QStringLiteral("despues")}));
    QVERIFY(!backend.log().contains(QStringLiteral("Error interno")));
    QVERIFY(backend.isRunning());
}

QTEST_GUILESS_MAIN(ServerOutageTest)
#include "tst_server_outage.moc"
