// The server as a process: a clean stop on SIGTERM that keeps every answered write, the key file
// and its check against the database, and mail over SMTP instead of the outbox.

#include "ApiClient.h"
#include "BackendProcess.h"
#include "SecretLedger.h"
#include "SmtpSink.h"
#include "TestAccount.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

// Runs the real server as a process and checks what shows from outside: how it exits, its log, the
// files it leaves, its HTTP replies and its mail. Each test builds its own BackendProcess, so no
// state passes between tests. Two tests stop and start the same object again and count on its
// database and key file staying in place between runs. The steps inside a test depend on each
// other, and QVERIFY and QCOMPARE leave the function at the first failure.
class ServerProcessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stopKeepsAnsweredWrites();
    void keyFileMustMatchTheDatabase();
    void mailGoesOutBySmtp();
};

void ServerProcessTest::stopKeepsAnsweredWrites()
{
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    QString problem;
    const TestAccount owner = TestAccount::create(api, backend, QStringLiteral("Ulises"),
                                                  QStringLiteral("ulises@example.com"), true, &problem);
    QVERIFY2(!owner.id.isEmpty(), qPrintable(problem));
    api.setToken(owner.token);
    QStringList created;
    // The index goes into both name and password, so a lost or swapped row shows up after the
    // restart: host 3 must come back with "pw3".
    for (int i = 0; i < 10; ++i) {
        const ApiReply host =
            api.post(QStringLiteral("/host"), {{QStringLiteral("nombre"), QStringLiteral("h%1").arg(i)},
                                               {QStringLiteral("usuario"), QStringLiteral("u")},
                                               {QStringLiteral("owner"), owner.id},
                                               {QStringLiteral("direccionip"), QStringLiteral("d")},
                                               {QStringLiteral("port"), 22},
                                               {QStringLiteral("password"), QStringLiteral("pw%1").arg(i)},
                                               {QStringLiteral("img"), QStringLiteral("i")}});
        QCOMPARE(host.status, 201);
        created << host.json().value(QStringLiteral("_id")).toString();
    }

    // The stop follows the last 201 directly, with no pause in which an answered but unsaved write
    // could still reach the disk.
    QCOMPARE(backend.stop(), 0);
    QVERIFY(backend.log().contains(QStringLiteral("stopping on SIGTERM")));
    // Nothing waits in a write-ahead log that only this process could have finished.
    QVERIFY(!QFile::exists(backend.databasePath() + QStringLiteral("-wal")) ||
            QFile(backend.databasePath() + QStringLiteral("-wal")).size() == 0);

    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    // The base URL is asked for again after the restart. The token is the one from before the
    // stop, so the session has to survive as well.
    ApiClient again(backend.baseUrl());
    again.setToken(owner.token);
    const ApiReply listed = again.get(QStringLiteral("/host/listar/") + owner.id);
    QCOMPARE(listed.status, 200);
    const QJsonArray hosts = listed.json().value(QStringLiteral("conexiones")).toArray();
    // Comparing the sizes first keeps created[i] in range below. The loop also requires the list
    // to come in order of creation.
    QCOMPARE(hosts.size(), created.size());
    for (int i = 0; i < hosts.size(); ++i) {
        const QJsonObject host = hosts[i].toObject();
        QCOMPARE(host.value(QStringLiteral("_id")).toString(), created[i]);
        QCOMPARE(host.value(QStringLiteral("password")).toString(), QStringLiteral("pw%1").arg(i));
    }
    SSHDESK_VERIFY_NO_SECRETS(backend);
}

void ServerProcessTest::keyFileMustMatchTheDatabase()
{
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    QCOMPARE(backend.stop(), 0);

    QFile key(backend.keyFilePath());
    QVERIFY(key.open(QIODevice::ReadOnly));
    const QByteArray original = key.readAll();
    key.close();
    // 64 lower-case hex digits stand for 32 bytes, followed by a newline.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}\\n$")).match(QString::fromLatin1(original)).hasMatch());

    // Another valid key: the server must not start sealing with it next to the old data.
    QByteArray other = original;
    // Changes one digit and keeps the format valid, so only the comparison with the database can
    // refuse the key. A leading "a" becomes "0" and a leading "0" becomes "1", so the result
    // differs whatever the key was.
    other[0] = other[0] == '0' ? '1' : '0';
    QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write(other);
    // Closing flushes QFile's buffer; without it the server could read a file that is still empty.
    key.close();
    QVERIFY(!backend.start());
    // The text is checked too, because start() could also fail for an unrelated reason.
    QVERIFY2(backend.errorString().contains(QStringLiteral("key file")), qPrintable(backend.errorString()));

    // A damaged key file is refused with a reason, too.
    QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write("not a key\n");
    key.close();
    QVERIFY(!backend.start());
    QVERIFY2(backend.errorString().contains(QStringLiteral("hex digits")), qPrintable(backend.errorString()));

    // With the first key back the server must start, which shows that the two refused starts left
    // the database usable.
    QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    key.write(original);
    key.close();
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
}

void ServerProcessTest::mailGoesOutBySmtp()
{
    SmtpSink sink;
    // The sink has to listen before the options are built, since its port goes into the SMTP URL.
    QVERIFY(sink.listen());
    BackendProcess::Options options;
    options.extraArguments << QStringLiteral("--smtp-url") << QStringLiteral("smtp://127.0.0.1:%1").arg(sink.port())
                           << QStringLiteral("--mail-from") << QStringLiteral("SSHDesk <alta@example.org>");
    BackendProcess backend(options);
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    QString problem;
    const TestAccount account =
        TestAccount::create(api, backend, QStringLiteral("Vera"), QStringLiteral("vera@example.com"), false, &problem);
    QVERIFY2(!account.id.isEmpty(), qPrintable(problem));

    // The mail may arrive after the HTTP reply. QTRY_COMPARE keeps the event loop running while it
    // waits, where a plain QCOMPARE would look just once.
    QTRY_COMPARE(sink.messages().size(), 1);
    const SmtpSink::Message& message = sink.messages().first();
    // The envelope sender is the bare address; the display name given to --mail-from does not
    // belong there.
    QCOMPARE(message.from, QByteArray("<alta@example.org>"));
    QCOMPARE(message.recipients, QList<QByteArray>{"<vera@example.com>"});
    QVERIFY(message.data.contains("To: vera@example.com\r\n"));
    QVERIFY(message.data.contains("Subject: =?UTF-8?B?"));
    // Skips the headers up to the first blank line, then takes the first six-digit number standing
    // alone, so digits in a header are not mistaken for the code.
    const QRegularExpressionMatch inBody = QRegularExpression(QStringLiteral("\\r\\n\\r\\n[\\s\\S]*?\\b(\\d{6})\\b"))
                                               .match(QString::fromUtf8(message.data));
    QVERIFY(inBody.hasMatch());

    // Nothing went to the outbox, and the mailed code verifies the account.
    QCOMPARE(backend.messageCount(account.correo), 0);
    const ApiReply verified =
        api.post(QStringLiteral("/usuarios/verify"), {{QStringLiteral("codigoVerificacion"), inBody.captured(1)},
                                                      {QStringLiteral("correo"), account.correo}});
    QCOMPARE(verified.status, 200);
    QVERIFY(!backend.log().contains(inBody.captured(1)));
    SSHDESK_VERIFY_NO_SECRETS(backend);
}

QTEST_GUILESS_MAIN(ServerProcessTest)
#include "tst_server_process.moc"
