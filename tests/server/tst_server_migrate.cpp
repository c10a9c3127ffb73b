// `sshdesk-server migrate`: a SQLite database moved into PostgreSQL keeps its accounts, sessions,
// hosts (still sealed, opened by the same key), ids and order; new rows follow the copied ones; a
// database that already holds data is refused and left alone.

#include "ApiClient.h"
#include "BackendProcess.h"
#include "ServerDatabase.h"
#include "TestAccount.h"
#include "TestPostgres.h"

#include <QJsonArray>
#include <QProcess>
#include <QTest>

namespace {

QJsonObject hostBody(const QString& owner, const QString& nombre)
{
    return {{QStringLiteral("nombre"), nombre},
            {QStringLiteral("usuario"), QStringLiteral("deploy")},
            {QStringLiteral("owner"), owner},
            {QStringLiteral("direccionip"), QStringLiteral("192.0.2.30")},
            {QStringLiteral("port"), 22},
            {QStringLiteral("password"), QStringLiteral("Migrated-Pw-") + nombre},
            {QStringLiteral("img"), QStringLiteral("assets/icons/debian.svg")}};
}

QList<QPair<QString, QString>> idsAndNames(const ApiReply& reply)
{
    QList<QPair<QString, QString>> out;
    const QJsonArray hosts = reply.json().value(QStringLiteral("conexiones")).toArray();
    for (const auto& host : hosts) {
        out.append({host.toObject().value(QStringLiteral("_id")).toString(),
                    host.toObject().value(QStringLiteral("nombre")).toString()});
    }
    return out;
}

struct Run {
    int exitCode = -1;
    QString output;
};

Run migrate(const BackendProcess& backend, const QString& from, const QString& to)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SSHDESK_DB_PASSWORD"), TestPostgres::password());
    process.setProcessEnvironment(environment);
    process.start(backend.serverBinary(), {QStringLiteral("migrate"), QStringLiteral("--from"),
                                           QStringLiteral("sqlite:") + from, QStringLiteral("--to"), to});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

} // namespace

class ServerMigrateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sqliteMovesToPostgres();
};

void ServerMigrateTest::sqliteMovesToPostgres()
{
    QVERIFY2(TestPostgres::enabled(), "needs the postgres fixture (run through ctest)");
    const QByteArray fixture = qgetenv("SSHDESK_TEST_POSTGRES");

    // The source: an ordinary SQLite backend with accounts, a session, hosts and a pending code.
    qunsetenv("SSHDESK_TEST_POSTGRES");
    BackendProcess source;
    QVERIFY2(source.start(), qPrintable(source.errorString()));
    qputenv("SSHDESK_TEST_POSTGRES", fixture);
    QVERIFY(!source.databasePath().startsWith(QStringLiteral("postgresql://")));
    ApiClient sourceApi(source.baseUrl());
    QString problem;
    const TestAccount owner = TestAccount::create(sourceApi, source, QStringLiteral("Lia"),
                                                  QStringLiteral("lia@example.com"), true, &problem);
    QVERIFY2(!owner.id.isEmpty(), qPrintable(problem));
    const TestAccount pending = TestAccount::create(sourceApi, source, QStringLiteral("Max"),
                                                    QStringLiteral("max@example.com"), false, &problem);
    QVERIFY2(!pending.id.isEmpty(), qPrintable(problem));
    const QString code = source.latestCode(QStringLiteral("max@example.com"));
    QVERIFY(source.grantDev(QStringLiteral("lia@example.com")));
    sourceApi.setToken(owner.token);
    for (const QString& nombre : {QStringLiteral("zeta"), QStringLiteral("alfa"), QStringLiteral("media")}) {
        QJsonObject body = hostBody(owner.id, nombre);
        // One host names its sign-in methods; the others, like every older host, name none.
        if (nombre == QStringLiteral("alfa"))
            body.insert(QStringLiteral("metodosAuth"),
                        QJsonArray{QStringLiteral("publickey"), QStringLiteral("keyboard-interactive")});
        QCOMPARE(sourceApi.post(QStringLiteral("/host"), body).status, 201);
    }
    // The account's wrapped vault key, which only its clients can open, moves with it.
    const QString wrapped = QStringLiteral("argon2id$1$2$67108864$c2FsdA==$moved-") + owner.id;
    QCOMPARE(sourceApi.post(QStringLiteral("/auth/vault"), {{QStringLiteral("vault"), wrapped}}).status, 200);
    const ApiReply listedBefore = sourceApi.get(QStringLiteral("/host/listar/") + owner.id);
    const auto before = idsAndNames(listedBefore);
    QCOMPARE(before.size(), 3);
    QCOMPARE(source.stop(), 0);

    QString error;
    const QString target = TestPostgres::createDatabase(&error);
    QVERIFY2(!target.isEmpty(), qPrintable(error));
    const Run copied = migrate(source, source.databasePath(), target);
    QVERIFY2(copied.exitCode == 0, qPrintable(copied.output));
    QVERIFY2(copied.output.contains(QStringLiteral("copied 2 accounts, 3 hosts")), qPrintable(copied.output));
    QVERIFY2(!copied.output.contains(TestPostgres::password()), "the password is never printed");

    // The copied rows keep their sealed bytes: nothing stored in clear on the way.
    ServerDatabase db(target);
    QVERIFY(!db.allRowsAsText().contains("Migrated-Pw-"));

    // A server on PostgreSQL with the same key file serves the moved data.
    BackendProcess::Options onPostgres;
    onPostgres.databaseUrl = target;
    onPostgres.keyFile = source.keyFilePath();
    BackendProcess moved(onPostgres);
    QVERIFY2(moved.start(), qPrintable(moved.errorString()));
    ApiClient api(moved.baseUrl());
    // The session made before the move still works, and so does the password.
    api.setToken(owner.token);
    const ApiReply self = api.get(QStringLiteral("/auth"));
    QCOMPARE(self.status, 200);
    QCOMPARE(self.json().value(QStringLiteral("usuario")).toObject().value(QStringLiteral("rol")).toString(),
             QStringLiteral("DEV_ROLE"));
    QCOMPARE(self.json().value(QStringLiteral("vault")).toString(), wrapped);
    const ApiReply listedAfter = api.get(QStringLiteral("/host/listar/") + owner.id);
    QCOMPARE(idsAndNames(listedAfter), before);
    // Every field of every host, sign-in methods included, as the old server answered it.
    QCOMPARE(listedAfter.json(), listedBefore.json());
    for (const auto& [id, nombre] : before) {
        QCOMPARE(
            api.get(QStringLiteral("/host/hostpersonal/") + id).json().value(QStringLiteral("password")).toString(),
            QStringLiteral("Migrated-Pw-") + nombre);
    }
    // The pending code came along and still verifies its account.
    api.setToken({});
    QCOMPARE(api.post(QStringLiteral("/usuarios/verify"),
                      {{QStringLiteral("codigoVerificacion"), code}, {QStringLiteral("correo"), pending.correo}})
                 .status,
             200);
    QCOMPARE(api.post(QStringLiteral("/auth/login"),
                      {{QStringLiteral("correo"), owner.correo}, {QStringLiteral("password"), owner.password}})
                 .status,
             200);

    // New rows come after the copied ones (the numbering continues past them).
    api.setToken(owner.token);
    QCOMPARE(api.post(QStringLiteral("/host"), hostBody(owner.id, QStringLiteral("nuevo"))).status, 201);
    const auto after = idsAndNames(api.get(QStringLiteral("/host/listar/") + owner.id));
    QCOMPARE(after.size(), 4);
    QCOMPARE(after.mid(0, 3), before);
    QCOMPARE(after.last().second, QStringLiteral("nuevo"));
    api.setToken({});
    const TestAccount later =
        TestAccount::create(api, moved, QStringLiteral("Noa"), QStringLiteral("noa@example.com"), false, &problem);
    QVERIFY2(!later.id.isEmpty(), qPrintable(problem));

    // A second copy into a database with data is refused and changes nothing.
    const qint64 hostsBefore = db.count("hosts");
    const Run again = migrate(source, source.databasePath(), target);
    QVERIFY(again.exitCode != 0);
    QVERIFY2(again.output.contains(QStringLiteral("empty")), qPrintable(again.output));
    QCOMPARE(db.count("hosts"), hostsBefore);
    QCOMPARE(moved.stop(), 0);

    // A missing source file is named, and no empty database is made in its place.
    const Run missing = migrate(source, source.folder() + QStringLiteral("/absent.db"), target);
    QVERIFY(missing.exitCode != 0);
    QVERIFY(!QFile::exists(source.folder() + QStringLiteral("/absent.db")));
}

QTEST_GUILESS_MAIN(ServerMigrateTest)
#include "tst_server_migrate.moc"
