// The algorithms SshConnection offers, each negotiated against an sshd that allows only it, and
// the exact order of the offer as the server received it.

#include "platform/ssh/SshConnection.h"

#include "SshTestServer.h"
#include "SshTestSupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace SshTestSupport;

// Starts private sshd servers through the fixture, connects to each one with SshConnection, and
// judges the outcome by what the server wrote in its log. Data rows supply the server's
// configuration and the log lines to expect, and the matching test starts a server for each row,
// connects once and searches the log. One test has no rows: it raises the log level and compares
// the client's proposal, list by list, with the exact order expected. Each test checks that the
// connection succeeded before it reads the log for the result, so a failed sign-in is reported as
// its own error text.
class TestSshAlgorithms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void eachAlgorithmIsNegotiated_data();
    void eachAlgorithmIsNegotiated();
    void offerIsInOurOrder();
    void serverSettlesOnTheBestItHas_data();
    void serverSettlesOnTheBestItHas();

private:
    // Connects to server, lists the home folder (so the session is fully in use) and closes.
    QString connectOnce(const SshTestServer& server);

    // Holds the known_hosts files of all rows; QTemporaryDir deletes the folder when the test
    // object goes.
    QTemporaryDir m_dir;
    // Raised before use, so the files are kh1, kh2 and so on, and no connection sees a host key
    // remembered by an earlier one.
    int m_round = 0;
};

// A skip here skips every test of the class, since each of them needs a private server.
void TestSshAlgorithms::initTestCase()
{
    if (!SshTestServer::shared().canInspect()) {
        QSKIP("needs root and the fixture script to start servers restricted to one algorithm");
    }
    QVERIFY(m_dir.isValid());
}

// Returns an empty string on success, "timed out", or the listing's error text. It reports by
// value because a QVERIFY in a helper would leave only the helper, so callers compare the result
// with an empty QString.
QString TestSshAlgorithms::connectOnce(const SshTestServer& server)
{
    // A new known_hosts each time: the host key type changes from row to row.
    const QString knownHosts = m_dir.filePath(QStringLiteral("kh%1").arg(++m_round));
    SshConnection ssh(paramsFor(server, knownHosts, acceptingPrompt()));
    const QFuture<SftpEntryList> listing = ssh.listDirectory(QStringLiteral("./"));
    // Generous: the slower key exchanges take long on a busy 2-core machine.
    if (!finishes(listing, 90000) || !finishes(ssh.close(), 30000)) {
        return QStringLiteral("timed out");
    }
    // Reached only when both futures have finished, so reading the failure doesn't block. A
    // refused negotiation surfaces here as the listing's error.
    return failureText(listing);
}

// Each row narrows one kind of algorithm to a single name and leaves the other kinds to the
// server's configuration, except that the MAC rows also fix the cipher.
void TestSshAlgorithms::eachAlgorithmIsNegotiated_data()
{
    QTest::addColumn<QString>("serverConfig");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("logLine"); // sshd logs the outcome of the negotiation at DEBUG1

    const char* kex[] = {"curve25519-sha256",
                         "curve25519-sha256@libssh.org",
                         "ecdh-sha2-nistp521",
                         "ecdh-sha2-nistp384",
                         "ecdh-sha2-nistp256",
                         "diffie-hellman-group-exchange-sha256",
                         "diffie-hellman-group14-sha256",
                         "diffie-hellman-group14-sha1",
                         "diffie-hellman-group-exchange-sha1",
                         "diffie-hellman-group1-sha1"};
    for (const char* k : kex) {
        QTest::addRow("kex %s", k) << QStringLiteral("KexAlgorithms %1").arg(QLatin1String(k))
                                   << QStringLiteral("ed25519")
                                   << QStringLiteral("kex: algorithm: %1").arg(QLatin1String(k));
    }
    // The three RSA names are signature algorithms over the same kind of key, so they share "rsa".
    // An ECDSA algorithm is tied to its curve, so each curve needs a key of its own.
    const struct {
        const char* name;
        const char* key;
    } hostKeys[] = {{"ssh-ed25519", "ed25519"},
                    {"rsa-sha2-512", "rsa"},
                    {"rsa-sha2-256", "rsa"},
                    {"ssh-rsa", "rsa"},
                    {"ecdsa-sha2-nistp521", "ecdsa"},
                    {"ecdsa-sha2-nistp384", "ecdsa384"},
                    {"ecdsa-sha2-nistp256", "ecdsa256"}};
    for (const auto& h : hostKeys) {
        QTest::addRow("host key %s", h.name)
            << QStringLiteral("HostKeyAlgorithms %1").arg(QLatin1String(h.name)) << QString::fromLatin1(h.key)
            << QStringLiteral("kex: host key algorithm: %1").arg(QLatin1String(h.name));
    }
    const char* ciphers[] = {"chacha20-poly1305@openssh.com",
                             "aes256-gcm@openssh.com",
                             "aes128-gcm@openssh.com",
                             "aes128-ctr",
                             "aes128-cbc",
                             "aes256-ctr",
                             "aes256-cbc"};
    // The expected line contains the word "cipher", which makes the test check the opposite
    // direction too; keep that word if the text changes.
    for (const char* c : ciphers) {
        QTest::addRow("cipher %s", c) << QStringLiteral("Ciphers %1").arg(QLatin1String(c)) << QStringLiteral("ed25519")
                                      << QStringLiteral("kex: client->server cipher: %1 MAC:").arg(QLatin1String(c));
    }
    // A MAC is only negotiated beside a cipher without one of its own (not an AEAD one).
    const char* macs[] = {"hmac-sha2-256-etm@openssh.com", "hmac-sha2-512-etm@openssh.com", "hmac-sha1",
                          "hmac-sha2-256", "hmac-sha2-512"};
    for (const char* m : macs) {
        QTest::addRow("mac %s", m) << QStringLiteral("MACs %1\nCiphers aes128-ctr").arg(QLatin1String(m))
                                   << QStringLiteral("ed25519")
                                   << QStringLiteral("MAC: %1 compression: none").arg(QLatin1String(m));
    }
}

// Runs once per row, each with a server of its own, so the row's configuration applies to that
// connection alone.
void TestSshAlgorithms::eachAlgorithmIsNegotiated()
{
    QFETCH(QString, serverConfig);
    QFETCH(QString, keys);
    QFETCH(QString, logLine);

    SshTestServer::Options options;
    // Without a newline the split gives a list of one line; a MAC row gives two.
    options.configLines = serverConfig.split(QLatin1Char('\n'));
    options.keyTypes = keys;
    QString error;
    const auto server = SshTestServer::startPrivate(QStringLiteral("algorithms"), options, &error);
    QVERIFY2(server, qPrintable(error));
    QCOMPARE(connectOnce(*server), QString());
    const QByteArray log = server->logSince(0);
    QVERIFY2(log.contains(logLine.toUtf8()), log.right(3000).constData());
    // For aes128-ctr, "kex: client->server cipher: aes128-ctr MAC:" becomes "kex: server->client
    // cipher: aes128-ctr MAC:", and that must be in the log as well.
    if (logLine.contains(QLatin1String("cipher"))) {
        // Both directions use it.
        QVERIFY(log.contains(
            QString(logLine).replace(QLatin1String("client->server"), QLatin1String("server->client")).toUtf8()));
    }
}

// Finds the header of the client's proposal in the log, then compares each list below it as one
// whole string, so a missing, extra or moved name fails the test.
void TestSshAlgorithms::offerIsInOurOrder()
{
    // At DEBUG2 sshd prints the client's whole proposal.
    SshTestServer::Options options;
    options.configLines = {QStringLiteral("LogLevel DEBUG2")};
    QString error;
    const auto server = SshTestServer::startPrivate(QStringLiteral("proposal"), options, &error);
    QVERIFY2(server, qPrintable(error));
    QCOMPARE(connectOnce(*server), QString());
    // Lines logged by the pre-authentication child end in " [preauth]" (and sshd -E ends lines
    // with CR LF).
    QList<QByteArray> lines = server->logSince(0).split('\n');
    // Trimming comes first: with the CR still at the end, the suffix wouldn't match. The 10 bytes
    // cut are the space and "[preauth]".
    for (QByteArray& line : lines) {
        line = line.trimmed();
        if (line.endsWith(" [preauth]")) {
            line.chop(10);
        }
    }
    // Matches a whole line, not a part of one, so it depends on the clean-up above; -1 means the
    // header was never logged.
    const qsizetype start = lines.indexOf("debug2: peer client KEXINIT proposal");
    QVERIFY2(start >= 0, server->logSince(0).left(4000).constData());

    // libssh adds its markers for extension negotiation and strict key exchange at the end.
    const struct {
        // Ends with the colon and space, so that what follows it on the line is exactly the
        // comma-separated list.
        const char* prefix;
        const char* offer;
    } expected[] = {
        {"debug2: KEX algorithms: ",
         "curve25519-sha256,curve25519-sha256@libssh.org,ecdh-sha2-nistp521,ecdh-sha2-nistp384,ecdh-sha2-nistp256,"
         "diffie-hellman-group-exchange-sha256,diffie-hellman-group14-sha256,diffie-hellman-group14-sha1,"
         "diffie-hellman-group-exchange-sha1,diffie-hellman-group1-sha1,ext-info-c,kex-strict-c-v00@openssh.com"},
        {"debug2: host key algorithms: ", "ssh-ed25519,rsa-sha2-512,rsa-sha2-256,ssh-rsa,ecdsa-sha2-nistp521,"
                                          "ecdsa-sha2-nistp384,ecdsa-sha2-nistp256"},
        {"debug2: ciphers ctos: ", "chacha20-poly1305@openssh.com,aes256-gcm@openssh.com,aes128-gcm@openssh.com,"
                                   "aes128-ctr,aes128-cbc,aes256-ctr,aes256-cbc"},
        {"debug2: ciphers stoc: ", "chacha20-poly1305@openssh.com,aes256-gcm@openssh.com,aes128-gcm@openssh.com,"
                                   "aes128-ctr,aes128-cbc,aes256-ctr,aes256-cbc"},
        {"debug2: MACs ctos: ", "hmac-sha2-256-etm@openssh.com,hmac-sha2-512-etm@openssh.com,"
                                "hmac-sha1,hmac-sha2-256,hmac-sha2-512"},
        {"debug2: MACs stoc: ", "hmac-sha2-256-etm@openssh.com,hmac-sha2-512-etm@openssh.com,"
                                "hmac-sha1,hmac-sha2-256,hmac-sha2-512"},
    };
    for (const auto& e : expected) {
        QByteArray found;
        // Looks at no more than the eleven lines after the header (41 to 51 for a header at 40),
        // so a line with the same prefix elsewhere in the log isn't taken. If none matches, found
        // stays empty and the comparison fails.
        for (qsizetype i = start + 1; i < lines.size() && i < start + 12; ++i) {
            if (lines[i].startsWith(e.prefix)) {
                found = lines[i].mid(qsizetype(qstrlen(e.prefix)));
                break;
            }
        }
        QCOMPARE(found, QByteArray(e.offer));
    }
    // The client's identification line.
    QVERIFY(server->logSince(0).contains("remote software version libssh_0.10"));
}

void TestSshAlgorithms::serverSettlesOnTheBestItHas_data()
{
    QTest::addColumn<QStringList>("serverConfig");
    QTest::addColumn<QStringList>("logLines");

    // No extra configuration lines. The space after "curve25519-sha256" ends the name, so the
    // "@libssh.org" variant doesn't match; "<implicit>" is what sshd logs for a cipher that
    // authenticates by itself.
    QTest::newRow("today's OpenSSH") << QStringList{}
                                     << QStringList{QStringLiteral("kex: algorithm: curve25519-sha256 "),
                                                    QStringLiteral("kex: client->server cipher: "
                                                                   "chacha20-poly1305@openssh.com MAC: <implicit>"),
                                                    QStringLiteral("kex: server->client cipher: "
                                                                   "chacha20-poly1305@openssh.com MAC: <implicit>")};
    // A server that knows only what this client offered before the modern algorithms.
    QTest::newRow("only the required lists")
        << QStringList{QStringLiteral("KexAlgorithms curve25519-sha256@libssh.org,ecdh-sha2-nistp256,"
                                      "diffie-hellman-group14-sha256"),
                       QStringLiteral("Ciphers aes128-ctr,aes128-cbc,aes256-ctr,aes256-cbc"),
                       QStringLiteral("MACs hmac-sha1,hmac-sha2-256,hmac-sha2-512")}
        << QStringList{QStringLiteral("kex: algorithm: curve25519-sha256@libssh.org "),
                       QStringLiteral("kex: client->server cipher: aes128-ctr MAC: hmac-sha1 compression: none"),
                       QStringLiteral("kex: server->client cipher: aes128-ctr MAC: hmac-sha1 compression: none")};
}

// Every expected line must be in the log, in any order; a failure prints the missing line and the
// last 3000 bytes of the log.
void TestSshAlgorithms::serverSettlesOnTheBestItHas()
{
    QFETCH(QStringList, serverConfig);
    QFETCH(QStringList, logLines);

    SshTestServer::Options options;
    options.configLines = serverConfig;
    options.keyTypes = QStringLiteral("ed25519");
    QString error;
    const auto server = SshTestServer::startPrivate(QStringLiteral("settles"), options, &error);
    QVERIFY2(server, qPrintable(error));
    QCOMPARE(connectOnce(*server), QString());
    const QByteArray log = server->logSince(0);
    for (const QString& line : logLines)
        QVERIFY2(log.contains(line.toUtf8()),
                 qPrintable(line + QLatin1Char('\n') + QString::fromUtf8(log.right(3000))));
}

// No window is needed, but an application object is, because the futures are awaited with the
// event loop running.
QTEST_GUILESS_MAIN(TestSshAlgorithms)
#include "tst_ssh_algorithms.moc"
