// The server's network side against misbehaving clients: slow and half-open sockets, oversized
// or malformed heads, a full queue, the request deadline; HTTPS with a certificate made for the
// test; and the refusal to serve plain HTTP beyond loopback.

#include "BackendProcess.h"
#include "RawSocket.h"
#include "TestCertificates.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

// Runs the real server as a child process and talks to it mostly over raw sockets, so that
// requests can be cut short, malformed or sent in bursts. A test starts a backend with the options
// it needs, opens connections to its port, and judges the raw answer by status, JSON message and
// whether the server closed the connection. Several tests finish with an ordinary request, to show
// that the abuse left the server working. The TLS test uses Qt's network client for certificate
// checks, and the last test starts the binary directly because there it must exit by itself.
class ServerTransportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds these slots through the meta-object and pairs a test with its `_data` slot by
    // name, so both must be renamed together. A paired test runs once per row.
    void slowClientsDoNotStarveOthers_data();
    void slowClientsDoNotStarveOthers();
    void refusedHeads_data();
    void refusedHeads();
    void answersAreWholeJson_data();
    void answersAreWholeJson();
    void keptAliveConnectionsServeSeveralRequests();
    void aRequestMustArriveWithinTheDeadline();
    void aFullQueueIsAnswered503();
    void theHostListDoesNotQueueBehindWorkers();
    void httpsWithATestCertificate();
    void plainHttpOnlyOnLoopback_data();
    void plainHttpOnlyOnLoopback();
};

void ServerTransportTest::slowClientsDoNotStarveOthers_data()
{
    // Column names and types must match the QFETCH calls in the test exactly, since they are
    // looked up at run time.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("slowFrom");
    // Another address: the per-address limit turns most of them away at once.
    QTest::newRow("from another address") << QStringList() << "127.0.0.2";
    // The same address with room for all of them: every one is accepted and held, none holds a worker.
    QTest::newRow("all accepted, same address")
        << QStringList{QStringLiteral("--max-connections-per-address"), QStringLiteral("300")} << "127.0.0.1";
}

void ServerTransportTest::slowClientsDoNotStarveOthers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, slowFrom);
    BackendProcess backend({.extraArguments = arguments});
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));

    // Owning the sockets here keeps all 200 half-open until the test returns; letting one go out
    // of scope would close it and take the pressure off the server.
    std::vector<std::unique_ptr<RawSocket>> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(std::make_unique<RawSocket>(backend.port(), qPrintable(slowFrom)));
        QVERIFY(slow.back()->connected());
        // Half a header, then silence (a refused socket may already be closed: that is fine).
        slow.back()->send("GET /no-such-route HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Wait: ");
    }
    // Connects only after the slow clients are in place, so this request has to get through while
    // they are still open.
    RawSocket client(backend.port());
    QVERIFY(client.connected());
    QVERIFY(client.send(normalRequest()));
    // The five seconds are the real check: if the slow sockets held up the server, no complete
    // answer would come in time and the status comparison would fail.
    const QByteArray answer = client.readAnswer(5000);
    QCOMPARE(statusOf(answer), 404);
    QCOMPARE(msgOf(answer), QStringLiteral("Ruta no encontrada"));
}

void ServerTransportTest::refusedHeads_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("msg");

    // Shared by the three rows below, which go over the head limits in different ways but must get
    // the same answer.
    const QString tooLarge = QStringLiteral("Las cabeceras de la petición son demasiado grandes");
    QTest::newRow("1 MB header line") << "GET / HTTP/1.1\r\nX-Big: " + QByteArray(1024 * 1024, 'a') + "\r\n\r\n"
                                      << 431 << tooLarge;
    // Many tiny lines: each is 13 or 14 bytes, about 1.4 kB in all, so it is the number of lines
    // that has to trigger the refusal and not their size.
    QByteArray manyLines = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 100; ++i) {
        manyLines += "X-Line-" + QByteArray::number(i) + ": 1\r\n";
    }
    QTest::newRow("100 header lines") << manyLines + "\r\n" << 431 << tooLarge;
    // The opposite case: only 20 lines of a little over 1000 bytes each, about 20 kB together, so
    // the total size has to trigger the refusal and not the line count.
    QByteArray wideLines = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 20; ++i) {
        wideLines += "X-Wide-" + QByteArray::number(i) + ": " + QByteArray(1000, 'w') + "\r\n";
    }
    QTest::newRow("20 kB of headers in few lines") << wideLines + "\r\n" << 431 << tooLarge;
    // The chunked body itself is well formed (one chunk of two bytes, then the closing chunk); it
    // is refused only because no Content-Length announces its size.
    QTest::newRow("chunked body") << QByteArray("POST /auth/login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                                "2\r\n{}\r\n0\r\n\r\n")
                                  << 411
                                  << QStringLiteral(
                                         "La petición debe indicar la longitud de su cuerpo (Content-Length)");
    // Announces 1048576 bytes but sends one. The 413 therefore has to come from the declared
    // length, without waiting for a body that never arrives.
    QTest::newRow("body over the limit") << QByteArray("POST /auth/login HTTP/1.1\r\nContent-Length: 1048576\r\n\r\n{")
                                         << 413 << QStringLiteral("El cuerpo de la petición es demasiado grande");
    // The body has two bytes, so the first length would fit and the second would not. Picking
    // either one would leave client and server disagreeing on where the request ends, hence a
    // plain 400.
    QTest::newRow("two different lengths")
        << QByteArray("POST /auth/login HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}") << 400
        << QStringLiteral("Petición mal formada");
    // A lenient parser would read `2x` as 2, which even matches the two-byte body; the row demands
    // that the whole value be a number.
    QTest::newRow("length that is not a number")
        << QByteArray("POST /auth/login HTTP/1.1\r\nContent-Length: 2x\r\n\r\n{}") << 400
        << QStringLiteral("Petición mal formada");
    // The line that starts with spaces would continue the value of `X-A` under the old folding
    // syntax; it must be refused, not joined.
    QTest::newRow("folded header line") << QByteArray("GET / HTTP/1.1\r\nX-A: 1\r\n  continued\r\n\r\n") << 400
                                        << QStringLiteral("Petición mal formada");
}

void ServerTransportTest::refusedHeads()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QString, msg);
    // Static, so the rows share one backend object and a refusal in one row must not spoil the
    // next. start() is called again for each row and has to succeed then too.
    static BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));

    RawSocket client(backend.port());
    QVERIFY(client.connected());
    // The result is not checked: the server may answer and close before it has taken the whole
    // megabyte of the first row, and a failed write is then no error of the test.
    client.send(request);
    // Reads to the end of the connection instead of to the end of one answer, because the close is
    // part of what is checked below.
    const QByteArray answer = client.readUntilClosed(10000);
    QCOMPARE(statusOf(answer), status);
    QCOMPARE(msgOf(answer), msg);
    QVERIFY2(client.closedByServer(), "a refused connection is closed");
    // A new, well-formed request after the refusal: 404 is the normal answer for an unknown route,
    // so it shows that the server still parses and routes.
    QCOMPARE(answersNormally(backend.port()), 404);
    QVERIFY(backend.isRunning());
}

// Headers a client may add that must not change the shape of an answer.
void ServerTransportTest::answersAreWholeJson_data()
{
    QTest::addColumn<QByteArray>("header");

    // Honouring a range would give a partial or multipart answer, which a client expecting one
    // JSON document could not parse.
    QTest::newRow("several byte ranges") << QByteArray("Range: bytes=0-1,5-");
    QTest::newRow("one byte range") << QByteArray("Range: bytes=2-4");
    // One row, two header lines: the value carries its own line break. The lower-case `range` also
    // checks that the name is matched without regard to case.
    QTest::newRow("conditional range") << QByteArray("If-Range: \"x\"\r\nrange: bytes=0-0");
}

void ServerTransportTest::answersAreWholeJson()
{
    QFETCH(QByteArray, header);
    // One backend object for all rows, as the rows differ only in a header and leave nothing
    // behind that the next one needs.
    static BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));

    RawSocket client(backend.port());
    QVERIFY(client.connected());
    // The row's header goes in without a line end; the first CRLF after it ends that line and the
    // second one closes the head.
    QVERIFY(client.send("GET /no-such-route HTTP/1.1\r\nHost: 127.0.0.1\r\n" + header + "\r\n\r\n"));
    const QByteArray answer = client.readAnswer(5000);
    QCOMPARE(statusOf(answer), 404);
    // Lower-cased only for this search, since header names may come in any case; the message below
    // is read from the untouched answer.
    QVERIFY2(answer.toLower().contains("\r\ncontent-type: application/json"), answer.constData());
    QCOMPARE(msgOf(answer), QStringLiteral("Ruta no encontrada"));
}

void ServerTransportTest::keptAliveConnectionsServeSeveralRequests()
{
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RawSocket client(backend.port());
    QVERIFY(client.connected());
    // Two requests in one write (pipelined), then a third after the answers.
    QVERIFY(client.send(normalRequest("/a") + normalRequest("/b")));
    QByteArray answers = client.readAnswer(5000);
    // Starts at 1 to skip the status line at position 0, so a hit means the second answer already
    // came along with the first.
    const qsizetype second = answers.indexOf("HTTP/1.1 ", 1);
    // The two answers may arrive in one read or in two. Reading again without this test would wait
    // the full five seconds when both are already here.
    if (second < 0) {
        answers += client.readAnswer(5000);
    }
    QCOMPARE(answers.count("HTTP/1.1 404"), 2);
    QVERIFY(client.send(normalRequest("/c")));
    QCOMPARE(statusOf(client.readAnswer(5000)), 404);
    // The connection must still be open after three answers; otherwise each request would have
    // needed its own socket.
    QVERIFY(!client.closedByServer());
}

void ServerTransportTest::aRequestMustArriveWithinTheDeadline()
{
    // Two seconds keep the test short while leaving room for the one-second drips below to fall
    // inside the deadline.
    BackendProcess backend({.extraArguments = {QStringLiteral("--request-timeout"), QStringLiteral("2")}});
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));

    // Half a request, then silence: answered 408 and closed, however patient the client.
    RawSocket halfway(backend.port());
    // Announces 40 body bytes and sends 10, so the head is complete and only the body is missing.
    // Its deadline runs while the drip is being tested; the answer is collected afterwards.
    QVERIFY(halfway.send("POST /auth/login HTTP/1.1\r\nContent-Length: 40\r\n\r\n{\"correo\":"));
    // A drip of one header byte a second: each read succeeds, the whole request never arrives.
    RawSocket drip(backend.port());
    QVERIFY(drip.send("GET /no-such-route HTTP/1.1\r\n"));
    QByteArray dripped;
    // Each pass sends one byte and listens for up to a second. With a limit of two seconds the
    // answer should show up after about two passes; the loop stops at the first bytes received, or
    // after five passes.
    for (int i = 0; i < 5 && dripped.isEmpty(); ++i) {
        drip.send("X");
        dripped = drip.readUntilClosed(1000);
    }
    // Picks up whatever is left of the answer and waits for the close, in case the loop ended with
    // only part of it.
    dripped += drip.readUntilClosed(10000);
    QCOMPARE(statusOf(dripped), 408);
    QVERIFY(drip.closedByServer());

    const QByteArray answer = halfway.readUntilClosed(10000);
    QCOMPARE(statusOf(answer), 408);
    QCOMPARE(msgOf(answer), QStringLiteral("La petición tardó demasiado en llegar"));
    QVERIFY(halfway.closedByServer());

    // A connection that never sends a byte is closed without an answer.
    RawSocket silent(backend.port());
    // Unlike the two cases above, no request was ever begun, so there is nothing to answer with
    // 408 and the connection just ends.
    QVERIFY(silent.readUntilClosed(10000).isEmpty());
    QVERIFY(silent.closedByServer());
}

void ServerTransportTest::aFullQueueIsAnswered503()
{
    // One worker, one waiting place: of many sign-ins arriving together (each one a password
    // hash), some must be turned away at once instead of waiting in an unbounded queue.
    BackendProcess backend({.extraArguments = {QStringLiteral("--threads"), QStringLiteral("1"),
                                               QStringLiteral("--max-queue"), QStringLiteral("1")}});
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    // A real account, so that every sign-in really checks a password hash (the slow part).
    const QByteArray account = R"({"nombre":"Cola","correo":"cola@example.com","password":"Contrasena-1!"})";
    RawSocket registration(backend.port());
    // Content-Length is taken from the byte array itself, so the JSON can be edited without the
    // length going wrong and the request stalling.
    QVERIFY(registration.send("POST /usuarios HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(account.size()) + "\r\n\r\n" + account));
    QCOMPARE(statusOf(registration.readAnswer(30000)), 201);
    const QByteArray body = R"({"correo":"cola@example.com","password":"Contrasena-1!"})";
    const QByteArray login = "POST /auth/login HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body;
    std::vector<std::unique_ptr<RawSocket>> clients;
    // All connections are made before any request is sent. Connecting and sending in one loop
    // would spread the sign-ins out and give the worker time to keep up.
    for (int i = 0; i < 20; ++i) {
        clients.push_back(std::make_unique<RawSocket>(backend.port()));
        QVERIFY(clients.back()->connected());
    }
    for (auto& client : clients) {
        QVERIFY(client->send(login));
    }
    // Only the number of refusals is open: it depends on how fast the worker is, so the test asks
    // for at least one and not for an exact count.
    int busy = 0;
    int answered = 0;
    for (auto& client : clients) {
        const QByteArray answer = client->readAnswer(30000);
        // Status 0 stands for no answer at all; a request dropped silently would be caught here,
        // whether or not the queue was full.
        QVERIFY2(statusOf(answer) != 0, "every request gets an answer");
        ++answered;
        if (statusOf(answer) == 503) {
            QCOMPARE(msgOf(answer), QStringLiteral("El servidor está ocupado, intente de nuevo en unos segundos"));
            ++busy;
        }
    }
    QCOMPARE(answered, 20);
    QVERIFY2(busy > 0, "with one worker and one place in the queue, some of 20 requests are turned away");
    // Once the burst is over the server must take ordinary requests again, not stay in its busy
    // state.
    QCOMPARE(answersNormally(backend.port()), 404);
}

void ServerTransportTest::theHostListDoesNotQueueBehindWorkers()
{
    // One worker and sign-ins queued for it (each one a password hash): the host list, answered
    // from what the store reads at once, comes back while the last of them is still waiting.
    BackendProcess backend({.extraArguments = {QStringLiteral("--threads"), QStringLiteral("1"),
                                               QStringLiteral("--max-queue"), QStringLiteral("64")}});
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    const QByteArray account = R"({"nombre":"Lista","correo":"lista@example.com","password":"Contrasena-1!"})";
    RawSocket registration(backend.port());
    QVERIFY(registration.send("POST /usuarios HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(account.size()) + "\r\n\r\n" + account));
    // Kept whole, because the status line is checked first and the token and account id are then
    // cut out of the body, which begins four bytes after the start of the blank line's CRLF pair.
    const QByteArray registered = registration.readAnswer(30000);
    QCOMPARE(statusOf(registered), 201);
    const QJsonObject answer = QJsonDocument::fromJson(registered.mid(registered.indexOf("\r\n\r\n") + 4)).object();
    const QByteArray token = answer.value(QStringLiteral("token")).toString().toUtf8();
    const QByteArray id =
        answer.value(QStringLiteral("usuario")).toObject().value(QStringLiteral("_id")).toString().toUtf8();
    QVERIFY(!token.isEmpty() && !id.isEmpty());

    const QByteArray body = R"({"correo":"lista@example.com","password":"Contrasena-1!"})";
    const QByteArray login = "POST /auth/login HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body;
    std::vector<std::unique_ptr<RawSocket>> signIns;
    // Sixteen sign-ins fit in the 64 waiting places, so none should be turned away with 503 and
    // the queue stays long enough to compare against.
    for (int i = 0; i < 16; ++i) {
        signIns.push_back(std::make_unique<RawSocket>(backend.port()));
        QVERIFY(signIns.back()->connected());
        QVERIFY(signIns.back()->send(login));
    }
    std::vector<bool> answered(signIns.size(), false);
    // Polls the sign-ins not yet answered and returns true while at least one is still waiting.
    // The wait applies to each socket in turn: with 5 ms and 16 open sign-ins one pass takes up to
    // about 80 ms.
    const auto collect = [&](int waitMs) {
        bool waiting = false;
        for (std::size_t i = 0; i < signIns.size(); ++i) {
            if (!answered[i]) {
                answered[i] = statusOf(signIns[i]->readAnswer(waitMs)) != 0;
                waiting = waiting || !answered[i];
            }
        }
        return waiting;
    };
    // Once one sign-in is answered, the others have long arrived and wait for the worker.
    QDeadlineTimer started(60000);
    while (std::none_of(answered.cbegin(), answered.cend(), [](bool done) { return done; }) && !started.hasExpired()) {
        collect(5);
    }
    QVERIFY2(!started.hasExpired(), "a sign-in answered");

    RawSocket lister(backend.port());
    QVERIFY(lister.send("GET /host/listar/" + id + " HTTP/1.1\r\nx-token: " + token + "\r\n\r\n"));
    QCOMPARE(statusOf(lister.readAnswer(30000)), 200);
    // Order matters: this is looked at right after the list arrives. If nothing is waiting any
    // more, the list was no quicker than the queue and the test has shown nothing.
    QVERIFY2(collect(5), "the list waited for every sign-in queued before it");
    // Lets the rest finish, which also proves that the list did not push any queued sign-in out.
    QVERIFY2(!collect(60000), "every sign-in answered");
}

void ServerTransportTest::httpsWithATestCertificate()
{
    // A throw-away CA and a certificate for 127.0.0.1, made now: no key lives in the repository.
    TestCertificates pki;
    QVERIFY2(pki.make(), qPrintable(pki.errorString()));

    BackendProcess backend({.extraArguments = {QStringLiteral("--tls-cert"), pki.serverCertificate(),
                                               QStringLiteral("--tls-key"), pki.serverKey()}});
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    QVERIFY(backend.log().contains(QStringLiteral("listening on https://127.0.0.1:")));
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/no-such-route").arg(backend.port()));

    // Each call makes its own network manager, so the second fetch cannot reuse the connection the
    // first one had already verified. An empty list leaves the default trust store in place.
    const auto fetch = [&url](const QList<QSslCertificate>& authorities) {
        QNetworkAccessManager network;
        QNetworkRequest request(url);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (!authorities.isEmpty()) {
            tls.setCaCertificates(authorities);
        }
        request.setSslConfiguration(tls);
        QNetworkReply* reply = network.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(20000);
        // Status and error are copied out before the reply is deleted. With no HTTP answer the
        // attribute is empty and converts to 0.
        const auto result =
            std::make_pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->error());
        QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
        delete reply;
        return std::make_tuple(result.first, result.second, body.value(QStringLiteral("msg")).toString());
    };

    const auto authorities = QSslCertificate::fromPath(pki.authority());
    QCOMPARE(authorities.size(), 1);
    const auto [status, error, msg] = fetch(authorities);
    QCOMPARE(status, 404);
    QCOMPARE(msg, QStringLiteral("Ruta no encontrada"));

    // The same server without its CA in the trust store: the client must refuse it.
    const auto [untrustedStatus, untrustedError, untrustedMsg] = fetch({});
    // Zero means that no HTTP answer was received at all, so the request failed during the
    // handshake and not in the server's routing.
    QCOMPARE(untrustedStatus, 0);
    QCOMPARE(untrustedError, QNetworkReply::SslHandshakeFailedError);

    // Plain HTTP to the TLS port is not served.
    RawSocket plain(backend.port());
    plain.send(normalRequest());
    QCOMPARE(statusOf(plain.readUntilClosed(10000)), 0);
    QVERIFY(backend.isRunning());
}

void ServerTransportTest::plainHttpOnlyOnLoopback_data()
{
    // The rows fall into two exit codes: 2 when the combination of options is refused, 1 when the
    // options are accepted but binding or loading the certificate fails.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("printed");

    const QString refusal = QStringLiteral("is not a loopback address");
    QTest::newRow("every IPv4 address") << QStringList{QStringLiteral("--listen"), QStringLiteral("0.0.0.0")} << 2
                                        << refusal;
    QTest::newRow("every IPv6 address") << QStringList{QStringLiteral("--listen"), QStringLiteral("::")} << 2
                                        << refusal;
    QTest::newRow("one outside address") << QStringList{QStringLiteral("--listen"), QStringLiteral("192.0.2.10")} << 2
                                         << refusal;
    // The certificate path does not exist either, yet the message is about the missing key: the
    // pair is checked before the file is opened.
    QTest::newRow("certificate without key")
        << QStringList{QStringLiteral("--listen"), QStringLiteral("192.0.2.10"), QStringLiteral("--tls-cert"),
                       QStringLiteral("/nonexistent/cert.pem")}
        << 2 << QStringLiteral("--tls-cert and --tls-key go together");
    // Told that a proxy does TLS, the server goes on to bind: this documentation address is on no
    // interface here, so it stops there instead, without having listened anywhere.
    QTest::newRow("behind a TLS proxy") << QStringList{QStringLiteral("--listen"), QStringLiteral("192.0.2.10"),
                                                       QStringLiteral("--behind-tls-proxy")}
                                        << 1 << QStringLiteral("cannot listen on 192.0.2.10");
    // Uses a loopback address so that the rule about outside addresses cannot be what stops the
    // server.
    QTest::newRow("unreadable certificate")
        << QStringList{QStringLiteral("--listen"),   QStringLiteral("127.0.0.1"),
                       QStringLiteral("--tls-cert"), QStringLiteral("/nonexistent/cert.pem"),
                       QStringLiteral("--tls-key"),  QStringLiteral("/nonexistent/key.pem")}
        << 1 << QStringLiteral("cannot use the TLS certificate /nonexistent/cert.pem");
}

void ServerTransportTest::plainHttpOnlyOnLoopback()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, printed);
    QTemporaryDir data;
    QVERIFY(data.isValid());
    // Never started; it only tells where the server binary is.
    BackendProcess reference;
    QProcess server;
    // Joins both output streams, so the message is found whichever of them the server prints it
    // to.
    server.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system choose a free port, and the database goes into the temporary
    // directory, so a run touches no existing data.
    server.start(reference.serverBinary(), QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                                       QStringLiteral("--db"), data.filePath(QStringLiteral("s.db"))} +
                                               arguments);
    // Every row expects the server to stop by itself. One that went on to listen would still be
    // running after 20 seconds and fail here.
    QVERIFY(server.waitForFinished(20000));
    const QString output = QString::fromUtf8(server.readAll());
    QCOMPARE(server.exitCode(), exitCode);
    QVERIFY2(output.contains(printed), qPrintable(output));
}

QTEST_GUILESS_MAIN(ServerTransportTest)
#include "tst_server_transport.moc"
