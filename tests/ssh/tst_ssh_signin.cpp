// Sign-in with keys, the agent, certificates, keyboard-interactive and partial success, each
// against a real sshd of the test's own that allows just that; plus the algorithms today's
// OpenSSH settles on.

#include "platform/ssh/SshConnection.h"

#include "SshTestServer.h"
#include "SshTestSupport.h"
#include "TestAuthPrompt.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace SshTestSupport;

namespace {

// Runs a command of the OpenSSH tools; empty when it worked, else its output.
QString run(const QString& program, const QStringList& args, const QProcessEnvironment& env = {})
{
    QProcess process;
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return program + QStringLiteral(" timed out");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
    return QString();
}

[[maybe_unused]] QString fingerprintOf(const QString& publicKeyPath)
{
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"), {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"),
                                                QStringLiteral("-f"), publicKeyPath});
    keygen.waitForFinished();
    return QString::fromLatin1(keygen.readAllStandardOutput()).section(QLatin1Char(' '), 1, 1);
}

// sshd -E ends lines with CR LF; the pre-authentication child marks its lines " [preauth]".
QList<QByteArray> logLines(const SshTestServer& server)
{
    QList<QByteArray> lines = server.logSince(0).split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    return lines;
}

// How many times sshd was asked about (or given a signature with) the key of that fingerprint.
[[maybe_unused]] int offersOf(const SshTestServer& server, const QString& fingerprint)
{
    int count = 0;
    for (const QByteArray& line : logLines(server)) {
        if (line.contains("userauth_pubkey:") && line.contains(fingerprint.toLatin1()) &&
            (line.contains(" querying ") || line.contains(" test ")))
            ++count;
    }
    return count;
}

bool anyPublicKeyOffered(const SshTestServer& server)
{
    for (const QByteArray& line : logLines(server)) {
        if (line.contains("userauth_pubkey:") || line.contains("method publickey"))
            return true;
    }
    return false;
}

} // namespace

class TestSshSignin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void keyFileSignsIn_data();
    void keyFileSignsIn();
    void encryptedKeyAsksForItsPassphrase_data();
    void encryptedKeyAsksForItsPassphrase();
    void keyReadableByOthersIsRefused();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // ssh-keygen: type ed25519 / ecdsa / rsa; format "" (OpenSSH) or "PEM".
    QString makeKey(const QString& name, const QString& type, const QString& format = {},
                    const QString& passphrase = {});
    void authorize(const QStringList& keys);
    // A server that takes keys only, from this test's own authorized_keys; `extra` wins over that.
    std::unique_ptr<SshTestServer> keyServer(const QString& name, const QStringList& extra = {});
    // Connects with those settings; empty when signed in, else the failure text.
    QString signIn(const SshTestServer& server, const SshAuthConfig& auth, std::shared_ptr<AuthPrompt> prompt = {},
                   const QString& password = {});

    QTemporaryDir m_dir;
    int m_round = 0;
};

void TestSshSignin::initTestCase()
{
    if (!SshTestServer::shared().canInspect()) {
        QSKIP("needs root and the fixture script to start servers of its own");
    }
    QVERIFY(m_dir.isValid());
    // sshd reads authorized_keys as the test user: the folder must let it in (the keys stay 0600).
    QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                    QFileDevice::ExeOther));
}

void TestSshSignin::cleanupTestCase() {}

QString TestSshSignin::makeKey(const QString& name, const QString& type, const QString& format,
                               const QString& passphrase)
{
    const QString file = path(name);
    QFile::remove(file);
    QFile::remove(file + QStringLiteral(".pub"));
    QStringList args{QStringLiteral("-q"),
                     QStringLiteral("-t"),
                     type,
                     QStringLiteral("-N"),
                     passphrase,
                     QStringLiteral("-C"),
                     name,
                     QStringLiteral("-f"),
                     file};
    if (!format.isEmpty())
        args << QStringLiteral("-m") << format;
    const QString problem = run(QStringLiteral("ssh-keygen"), args);
    if (!problem.isEmpty())
        qWarning().noquote() << problem;
    return file;
}

void TestSshSignin::authorize(const QStringList& keys)
{
    QByteArray lines;
    for (const QString& key : keys) {
        QFile pub(key + QStringLiteral(".pub"));
        if (pub.open(QIODevice::ReadOnly))
            lines += pub.readAll();
    }
    QFile file(path(QStringLiteral("authorized_keys")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines);
    file.close();
    QVERIFY(QFile::setPermissions(file.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

std::unique_ptr<SshTestServer> TestSshSignin::keyServer(const QString& name, const QStringList& extra)
{
    SshTestServer::Options options;
    options.configLines = extra;
    options.configLines << QStringLiteral("PubkeyAuthentication yes") << QStringLiteral("PasswordAuthentication no")
                        << QStringLiteral("AuthorizedKeysFile %1").arg(path(QStringLiteral("authorized_keys")))
                        << QStringLiteral("StrictModes no");
    QString error;
    auto server = SshTestServer::startPrivate(QStringLiteral("signin-") + name, options, &error);
    if (!server)
        qWarning().noquote() << error;
    return server;
}

QString TestSshSignin::signIn(const SshTestServer& server, const SshAuthConfig& auth,
                              std::shared_ptr<AuthPrompt> prompt, const QString& password)
{
    SshConnectionParams params =
        paramsFor(server, path(QStringLiteral("known_hosts%1").arg(++m_round)), acceptingPrompt());
    params.password = password;
    params.auth = auth;
    params.authPrompt = std::move(prompt);
    SshConnection ssh(params);
    const QFuture<void> connected = ssh.connectToHost();
    if (!finishes(connected, 60000))
        return QStringLiteral("timed out");
    const QString failure = failureText(connected);
    finishes(ssh.close(), 20000);
    return failure;
}

static SshAuthConfig keyFileOnly(const QString& keyFile)
{
    SshAuthConfig auth;
    auth.publicKey = true;
    auth.password = false;
    auth.useAgent = false;
    auth.keyFile = keyFile;
    return auth;
}

void TestSshSignin::keyFileSignsIn_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("publicHalfBeside"); // with "<key>.pub" the server is asked before the key opens
    QTest::addColumn<QString>("acceptedAs");    // sshd's log names the signature algorithm

    QTest::newRow("ed25519 OpenSSH") << "ed25519"
                                     << "" << true << "ssh-ed25519";
    QTest::newRow("ecdsa OpenSSH") << "ecdsa"
                                   << "" << true << "ecdsa-sha2-nistp256";
    QTest::newRow("rsa OpenSSH") << "rsa"
                                 << "" << true << "rsa-sha2-512";
    QTest::newRow("ecdsa PEM alone") << "ecdsa"
                                     << "PEM" << false << "ecdsa-sha2-nistp256";
    QTest::newRow("rsa PEM alone") << "rsa"
                                   << "PEM" << false << "rsa-sha2-512";
    QTest::newRow("rsa PEM") << "rsa"
                             << "PEM" << true << "rsa-sha2-512";
}

void TestSshSignin::keyFileSignsIn()
{
    QFETCH(QString, type);
    QFETCH(QString, format);
    QFETCH(bool, publicHalfBeside);
    QFETCH(QString, acceptedAs);

    const QString key = makeKey(QStringLiteral("id_") + type, type, format);
    if (!format.isEmpty()) {
        QFile head(key);
        QVERIFY(head.open(QIODevice::ReadOnly));
        QVERIFY2(head.readLine().startsWith("-----BEGIN ") && !head.readAll().contains("OPENSSH"), "not PEM");
    }
    authorize({key});
    if (!publicHalfBeside)
        QVERIFY(QFile::remove(key + QStringLiteral(".pub")));
    // At DEBUG3 sshd names the algorithm of a signature, not only of a query.
    const auto server = keyServer(QStringLiteral("keyfile"), {QStringLiteral("LogLevel DEBUG3")});
    QVERIFY(server);
    QCOMPARE(signIn(*server, keyFileOnly(key)), QString());
    const QByteArray log = server->logSince(0);
    QVERIFY2(log.contains("Accepted publickey for " + server->user().toUtf8()), log.right(3000).constData());
    QVERIFY2(log.contains("have " + acceptedAs.toUtf8() + " signature"), log.right(3000).constData());
}

void TestSshSignin::encryptedKeyAsksForItsPassphrase_data()
{
    QTest::addColumn<QList<std::optional<QString>>>("answers");
    QTest::addColumn<bool>("signsIn");
    QTest::addColumn<QList<int>>("attemptsAsked");
    QTest::addColumn<int>("failedReported"); // passphraseFailed: only for a first answer that was wrong
    QTest::addColumn<QString>("failureContains");

    const QString right = QStringLiteral("correct horse");
    const QString wrong = QStringLiteral("battery staple");
    using Answers = QList<std::optional<QString>>;
    QTest::newRow("right at once") << Answers{right} << true << QList<int>{0} << 0 << QString();
    QTest::newRow("right after a wrong one") << Answers{wrong, right} << true << QList<int>{0, 1} << 1 << QString();
    QTest::newRow("three wrong") << Answers{wrong, wrong, wrong} << false << QList<int>{0, 1, 2} << 1
                                 << QStringLiteral("no es correcta (3 intentos)");
    QTest::newRow("cancelled") << Answers{std::nullopt} << false << QList<int>{0} << 0
                               << QStringLiteral("No se dio la frase de paso");
}

void TestSshSignin::encryptedKeyAsksForItsPassphrase()
{
    QFETCH(QList<std::optional<QString>>, answers);
    QFETCH(bool, signsIn);
    QFETCH(QList<int>, attemptsAsked);
    QFETCH(int, failedReported);
    QFETCH(QString, failureContains);

    const QString key =
        makeKey(QStringLiteral("id_locked"), QStringLiteral("ed25519"), {}, QStringLiteral("correct horse"));
    authorize({key});
    const auto server = keyServer(QStringLiteral("passphrase"));
    QVERIFY(server);
    auto prompt = std::make_shared<TestAuthPrompt>();
    prompt->passphrases = answers;
    prompt->keep = true;
    SshAuthConfig auth = keyFileOnly(key);
    auth.hostId = QStringLiteral("host-42");

    const QString failure = signIn(*server, auth, prompt);
    if (signsIn) {
        QCOMPARE(failure, QString());
        QCOMPARE(prompt->worked.size(), 1);
        QCOMPARE(prompt->workedKeep, QList<bool>{true});
    } else {
        QVERIFY2(failure.contains(failureContains), qPrintable(failure));
        QVERIFY2(failure.contains(QStringLiteral("se probó: archivo de clave")), qPrintable(failure));
        QVERIFY(prompt->worked.isEmpty());
        QVERIFY(!server->logSince(0).contains("Accepted publickey"));
    }
    QList<int> attempts;
    for (const PassphraseRequest& request : prompt->passphraseRequests) {
        attempts << request.attempt;
        QCOMPARE(request.keyFile, key);
        QCOMPARE(request.hostId, QStringLiteral("host-42"));
        QCOMPARE(request.host, server->host());
        QCOMPARE(request.port, server->port());
    }
    QCOMPARE(attempts, attemptsAsked);
    QCOMPARE(prompt->failed.size(), failedReported);
    if (failedReported)
        QCOMPARE(prompt->failed.first().attempt, 0);

    // Without anyone to ask, the key is skipped with the reason.
    const QString unasked = signIn(*server, auth);
    QVERIFY2(unasked.contains(QStringLiteral("está cifrada y no hay a quién pedir su frase de paso")),
             qPrintable(unasked));
}

void TestSshSignin::keyReadableByOthersIsRefused()
{
    const QString key = makeKey(QStringLiteral("id_open"), QStringLiteral("ed25519"));
    authorize({key});
    QVERIFY(::chmod(QFile::encodeName(key).constData(), 0644) == 0);
    const auto server = keyServer(QStringLiteral("open"));
    QVERIFY(server);
    const QString failure = signIn(*server, keyFileOnly(key));
    QVERIFY2(failure.contains(QStringLiteral("permisos 0644 son demasiado abiertos")), qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("no debe ser accesible para otros usuarios")), qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("«chmod 600 %1»").arg(key)), qPrintable(failure));
    // Refused before anything reached the server.
    QVERIFY(!anyPublicKeyOffered(*server));
    // Made private, the same key signs in.
    QVERIFY(::chmod(QFile::encodeName(key).constData(), 0600) == 0);
    QCOMPARE(signIn(*server, keyFileOnly(key)), QString());
}

QTEST_GUILESS_MAIN(TestSshSignin)
#include "tst_ssh_signin.moc"
