// The server's front end against the ways a client can wear it down or fool it: compressed
// bodies that unpack to far more than they weigh, JSON nested without end, header names that
// are not names, a connection table filled from many addresses, a flood of TLS ClientHellos, an
// X-Forwarded-For from a peer that is not a trusted proxy, and the command line's addresses; and
// the secrets a database URL carries, kept out of the log.

#include "ApiClient.h"
#include "BackendProcess.h"
#include "NetworkAddress.h"
#include "RawSocket.h"
#include "TestAccount.h"
#include "TestCertificates.h"
#include "TestPostgres.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

QByteArray post(const QByteArray& path, const QByteArray& body, const QByteArray& extraHeaders = {})
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + extraHeaders +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The server's process, found by the data folder on its command line.
QString serverStatusFile(const BackendProcess& backend)
{
    const QByteArray folder = backend.folder().toUtf8();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(folder) && entry.toInt() > 0) {
            return QStringLiteral("/proc/%1/status").arg(entry);
        }
    }
    return {};
}

// The most memory the process has held so far (VmHWM), in kB.
qint64 peakMemoryKb(const QString& statusFile)
{
    QFile status(statusFile);
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

QByteArray gzipped(qint64 zeros)
{
    QProcess gzip;
    gzip.start(QStringLiteral("sh"),
               {QStringLiteral("-c"), QStringLiteral("head -c %1 /dev/zero | gzip -9").arg(zeros)});
    gzip.waitForFinished(60000);
    return gzip.readAllStandardOutput();
}

// The first bytes a real TLS client sends: its ClientHello, caught by a plain TCP server.
QByteArray clientHello()
{
    QTcpServer catcher;
    if (!catcher.listen(QHostAddress::LocalHost)) {
        return {};
    }
    QSslSocket client;
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), catcher.serverPort());
    if (!client.waitForConnected(5000) || !catcher.waitForNewConnection(5000)) {
        return {};
    }
    QTcpSocket* server = catcher.nextPendingConnection();
    QByteArray hello;
    QElapsedTimer waited;
    waited.start();
    while (hello.size() < 5 && waited.elapsed() < 5000) {
        client.waitForBytesWritten(100);
        if (server->waitForReadyRead(100)) {
            hello += server->readAll();
        }
    }
    return hello;
}

} // namespace

class ServerFrontEndTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusedRequests_data();
    void refusedRequests();
    void compressedBodiesAreNotUnpacked_data();
    void compressedBodiesAreNotUnpacked();
    void aFullTableDropsTheQuietestConnections();
    void handshakeFloodLeavesRequestsFast();
    void forwardedForOnlyFromTrustedProxies_data();
    void forwardedForOnlyFromTrustedProxies();
    void addressesCountedTogether_data();
    void addressesCountedTogether();
    void commandLineAddresses_data();
    void commandLineAddresses();
    void databasePasswordMaskedInTheLog();
};

void ServerFrontEndTest::refusedRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("msg");

    const QString malformed = QStringLiteral("Petición mal formada");
    const QString tooDeep = QStringLiteral("El JSON de la petición tiene demasiados niveles anidados");
    QTest::newRow("space before the colon")
        << QByteArray("GET /no-such-route HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Token : abc\r\n\r\n") << 400 << malformed;
    QTest::newRow("slash in a header name")
        << QByteArray("GET /no-such-route HTTP/1.1\r\nHost: 127.0.0.1\r\nX/Token: abc\r\n\r\n") << 400 << malformed;
    QTest::newRow("empty header name") << QByteArray("GET /no-such-route HTTP/1.1\r\nHost: 127.0.0.1\r\n: abc\r\n\r\n")
                                       << 400 << malformed;
    QTest::newRow("JSON nested 33 deep") << post("/auth/login",
                                                 "{\"correo\":" + QByteArray(33, '[') + QByteArray(33, ']') + "}")
                                         << 400 << tooDeep;
    QTest::newRow("60 kB of open brackets") << post("/auth/login", QByteArray(60000, '[')) << 400 << tooDeep;
    QTest::newRow("deep objects") << post("/usuarios",
                                          QByteArray(40, '{').replace("{", "{\"a\":") + "1" + QByteArray(40, '}'))
                                  << 400 << tooDeep;
    // Within the limit, the route reads the body as usual and names what is missing.
    QTest::newRow("JSON nested 5 deep") << post("/auth/login",
                                                "{\"x\":" + QByteArray(4, '[') + QByteArray(4, ']') + "}")
                                        << 400 << QStringLiteral("El campo \"correo\" es obligatorio");
}

void ServerFrontEndTest::refusedRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QString, msg);
    static BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));

    RawSocket client(backend.port());
    QVERIFY(client.connected());
    client.send(request);
    const QByteArray answer = client.readAnswer(10000);
    QCOMPARE(statusOf(answer), status);
    QCOMPARE(msgOf(answer), msg);
    QCOMPARE(answersNormally(backend.port()), 404);
}

void ServerFrontEndTest::compressedBodiesAreNotUnpacked_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("body");

    // 60 MB of zeros in under 64 kB, each: the size limit holds for what arrives, not for what
    // it would unpack to.
    const qint64 zeros = 60 * 1000 * 1000;
    QTest::newRow("gzip bomb") << QByteArray("gzip") << gzipped(zeros);
    // HTTP's "deflate" is the zlib format, which is what qCompress writes after its own 4 bytes.
    QTest::newRow("deflate bomb") << QByteArray("deflate") << qCompress(QByteArray(zeros, '\0'), 9).mid(4);
    QTest::newRow("two encodings") << QByteArray("gzip, identity") << gzipped(zeros);
}

void ServerFrontEndTest::compressedBodiesAreNotUnpacked()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, body);
    QVERIFY2(body.size() > 1000 && body.size() < 64 * 1024, "a bomb that fits under the body limit");
    static BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    const QString status = serverStatusFile(backend);
    QVERIFY(!status.isEmpty());
    const qint64 peakBefore = peakMemoryKb(status);

    std::vector<std::unique_ptr<RawSocket>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<RawSocket>(backend.port()));
        QVERIFY(clients.back()->connected());
        clients.back()->send(post("/auth/login", body, "Content-Encoding: " + encoding + "\r\n"));
    }
    for (auto& client : clients) {
        const QByteArray answer = client->readAnswer(10000);
        QCOMPARE(statusOf(answer), 415);
        QCOMPARE(msgOf(answer),
                 QStringLiteral("El cuerpo de la petición no puede venir comprimido (Content-Encoding)"));
    }
    // Four bodies unpacked would be 240 MB; read as they came they are a quarter of one.
    QVERIFY2(peakMemoryKb(status) - peakBefore < 32 * 1024,
             qPrintable(QStringLiteral("peak went from %1 to %2 kB").arg(peakBefore).arg(peakMemoryKb(status))));
    QCOMPARE(answersNormally(backend.port()), 404);
}

void ServerFrontEndTest::aFullTableDropsTheQuietestConnections()
{
    BackendProcess backend({.extraArguments = {QStringLiteral("--max-connections"), QStringLiteral("300")}});
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));

    // A client halfway through its request has sent more than any silent one: it stays.
    RawSocket talker(backend.port(), "127.0.0.200");
    QVERIFY(talker.connected());
    QVERIFY(talker.send("GET /no-such-route HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    // Twice the table, from thirty addresses, each under its own per-address limit, not a byte sent.
    std::vector<std::unique_ptr<RawSocket>> silent;
    for (int i = 0; i < 600; ++i) {
        const QByteArray from = "127.0.0." + QByteArray::number(2 + i % 30);
        silent.push_back(std::make_unique<RawSocket>(backend.port(), from.constData()));
        QVERIFY(silent.back()->connected());
    }
    // A newcomer from another address is taken in and answered at once, as a real client must be.
    RawSocket newcomer(backend.port(), "127.0.0.100");
    QVERIFY(newcomer.connected());
    QVERIFY(newcomer.send(normalRequest()));
    const QByteArray answer = newcomer.readAnswer(1000);
    QCOMPARE(statusOf(answer), 404);
    QCOMPARE(msgOf(answer), QStringLiteral("Ruta no encontrada"));

    QVERIFY(talker.send("\r\n"));
    QCOMPARE(statusOf(talker.readAnswer(5000)), 404);
    // The oldest silent ones were the ones let go.
    QVERIFY(silent.front()->readUntilClosed(5000).isEmpty());
    QVERIFY(silent.front()->closedByServer());
}

void ServerFrontEndTest::handshakeFloodLeavesRequestsFast()
{
    TestCertificates pki;
    QVERIFY2(pki.make(), qPrintable(pki.errorString()));
    BackendProcess backend({.extraArguments = {QStringLiteral("--tls-cert"), pki.serverCertificate(),
                                               QStringLiteral("--tls-key"), pki.serverKey()}});
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    const QByteArray hello = clientHello();
    QVERIFY2(hello.size() > 100 && hello.at(0) == 0x16, "a TLS handshake record");

    // A client already connected, with its session open.
    QSslSocket client;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(pki.authority()));
    client.setSslConfiguration(tls);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), backend.port());
    QVERIFY2(client.waitForEncrypted(10000), qPrintable(client.errorString()));
    const auto ask = [&client]() -> int {
        client.write(normalRequest());
        QByteArray answer;
        QElapsedTimer waited;
        waited.start();
        while (!answer.contains("}") && waited.elapsed() < 2000) {
            if (client.waitForReadyRead(50)) {
                answer += client.readAll();
            }
        }
        return answer.contains("}") ? static_cast<int>(waited.elapsed()) : -1;
    };
    QVERIFY(ask() >= 0);

    // Replayed ClientHellos from eight other addresses, as fast as they can be sent, for a
    // bounded time and count: each one makes the server do a handshake's key exchange and signature.
    std::atomic<bool> flooding{true};
    std::atomic<int> sent{0};
    std::vector<std::thread> flood;
    for (int t = 0; t < 8; ++t) {
        flood.emplace_back([&, t] {
            const QByteArray from = "127.0.1." + QByteArray::number(t + 1);
            // Sent and left: the server's work starts when the hello arrives, whoever reads the reply.
            for (int i = 0; i < 5000 && flooding.load(); ++i) {
                RawSocket replay(backend.port(), from.constData());
                if (replay.connected() && replay.send(hello)) {
                    ++sent;
                }
            }
        });
    }
    QTest::qWait(500);
    int slowest = 0;
    for (int i = 0; i < 20; ++i) {
        const int took = ask();
        QVERIFY2(took >= 0, "an answer on the open session");
        slowest = std::max(slowest, took);
        QTest::qWait(50);
    }
    flooding = false;
    for (std::thread& thread : flood) {
        thread.join();
    }
    QVERIFY2(sent.load() > 100, qPrintable(QStringLiteral("only %1 ClientHellos went out").arg(sent.load())));
    // With handshakes on the connection's own loop, each request waited behind them (0.2 to 0.9 s).
    QVERIFY2(slowest < 150,
             qPrintable(QStringLiteral("slowest answer %1 ms during %2 handshakes").arg(slowest).arg(sent.load())));
}

void ServerFrontEndTest::forwardedForOnlyFromTrustedProxies_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("peer");
    QTest::addColumn<bool>("trusted");

    const QString flag = QStringLiteral("--trusted-proxy");
    QTest::newRow("loopback, trusted when no proxy is named") << QStringList() << QByteArray("127.0.0.1") << true;
    QTest::newRow("a named proxy") << QStringList{flag, QStringLiteral("127.0.0.7")} << QByteArray("127.0.0.7") << true;
    QTest::newRow("inside a named block")
        << QStringList{flag, QStringLiteral("::1/128"), flag, QStringLiteral("127.0.0.0/29")} << QByteArray("127.0.0.5")
        << true;
    QTest::newRow("loopback, once proxies are named")
        << QStringList{flag, QStringLiteral("127.0.0.7/32")} << QByteArray("127.0.0.1") << false;
    QTest::newRow("outside the named block")
        << QStringList{flag, QStringLiteral("127.0.0.0/29")} << QByteArray("127.0.0.9") << false;
}

void ServerFrontEndTest::forwardedForOnlyFromTrustedProxies()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, peer);
    QFETCH(bool, trusted);
    BackendProcess backend({.extraArguments = arguments});
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    ApiClient api(backend.baseUrl());
    QString problem;
    const TestAccount account =
        TestAccount::create(api, backend, QStringLiteral("Pía"), QStringLiteral("pia@example.com"), true, &problem);
    QVERIFY2(!account.id.isEmpty(), qPrintable(problem));

    const auto signIn = [&](const QByteArray& forwardedFor, const QString& password) {
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("correo"), account.correo},
                                                          {QStringLiteral("password"), password}})
                                    .toJson(QJsonDocument::Compact);
        RawSocket client(backend.port(), peer.constData());
        client.send(post("/auth/login", body, "X-Forwarded-For: " + forwardedFor + "\r\n"));
        return statusOf(client.readAnswer(20000));
    };
    // One client behind the proxy guesses until its address must wait...
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(signIn("203.0.113.7", QStringLiteral("wrong-%1").arg(i)), 400);
    }
    // ...and the owner, elsewhere behind the same proxy, is locked out with it only when the
    // server could not tell them apart.
    QCOMPARE(signIn("198.51.100.20", account.password), trusted ? 200 : 429);
}

// Loopback offers one IPv6 address only, so the grouping behind the per-address limit is
// checked on the addresses themselves.
void ServerFrontEndTest::addressesCountedTogether_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("together");

    QTest::newRow("one IPv6 /64") << "2001:db8:1:2::1"
                                  << "2001:db8:1:2:ffff:ffff:ffff:fffe" << true;
    QTest::newRow("neighbouring IPv6 /64s") << "2001:db8:1:2::1"
                                            << "2001:db8:1:3::1" << false;
    QTest::newRow("IPv4 over a dual-stack socket") << "::ffff:192.0.2.7"
                                                   << "192.0.2.7" << true;
    QTest::newRow("two IPv4 addresses") << "192.0.2.7"
                                        << "192.0.2.8" << false;
    QTest::newRow("IPv4 and its IPv6 look-alike") << "::192.0.2.7"
                                                  << "192.0.2.7" << false;
}

void ServerFrontEndTest::addressesCountedTogether()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, together);
    const auto a = server::NetworkAddress::parse(first.toStdString());
    const auto b = server::NetworkAddress::parse(second.toStdString());
    QVERIFY(a && b);
    QCOMPARE(server::NetworkAddress::limitKey(*a) == server::NetworkAddress::limitKey(*b), together);
}

void ServerFrontEndTest::commandLineAddresses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("printed");

    const QString notAnAddress = QStringLiteral("--listen needs an IP address");
    const QString notABlock = QStringLiteral("--trusted-proxy needs an address or a CIDR block");
    QTest::newRow("a name that starts like loopback")
        << QStringList{QStringLiteral("--listen"), QStringLiteral("127.evil.example")} << notAnAddress;
    QTest::newRow("loopback with a tail")
        << QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1.")} << notAnAddress;
    QTest::newRow("proxy block too wide")
        << QStringList{QStringLiteral("--trusted-proxy"), QStringLiteral("10.0.0.0/33")} << notABlock;
    QTest::newRow("proxy by name") << QStringList{QStringLiteral("--trusted-proxy"), QStringLiteral("proxy.lan")}
                                   << notABlock;
    QTest::newRow("IPv6 proxy block too wide")
        << QStringList{QStringLiteral("--trusted-proxy"), QStringLiteral("2001:db8::/129")} << notABlock;
}

void ServerFrontEndTest::commandLineAddresses()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, printed);
    QTemporaryDir data;
    QVERIFY(data.isValid());
    BackendProcess reference;
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(reference.serverBinary(), QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                                       QStringLiteral("--db"), data.filePath(QStringLiteral("s.db"))} +
                                               arguments);
    QVERIFY(server.waitForFinished(20000));
    const QString output = QString::fromUtf8(server.readAll());
    QCOMPARE(server.exitCode(), 2);
    QVERIFY2(output.contains(printed), qPrintable(output));
}

void ServerFrontEndTest::databasePasswordMaskedInTheLog()
{
    if (!TestPostgres::enabled()) {
        QSKIP("needs the PostgreSQL fixture: runs as tst_server_frontend_pg");
    }
    QString error;
    const QString url = TestPostgres::createDatabase(&error);
    QVERIFY2(!url.isEmpty(), qPrintable(error));
    // The password in the URL itself, as libpq allows, besides the one in the environment.
    BackendProcess backend({.databaseUrl = url + QStringLiteral("?password=") + TestPostgres::password()});
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    const QString log = backend.log();
    QVERIFY2(log.contains(QStringLiteral("?password=***")), qPrintable(log));
    QVERIFY2(!log.contains(TestPostgres::password()), qPrintable(log));
}

QTEST_GUILESS_MAIN(ServerFrontEndTest)
#include "tst_server_frontend.moc"
