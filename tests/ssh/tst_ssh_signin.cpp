// Sign-in with keys, the agent, certificates, keyboard-interactive and partial success, each
// against a real sshd of the test's own that allows just that; plus the algorithms today's
// OpenSSH settles on.

#include "platform/ssh/SshConnection.h"
#include "platform/ssh/SshTexts.h"

#include "SshTestServer.h"
#include "SshTestSupport.h"
#include "TestAuthPrompt.h"
#include "VerboseLogCapture.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace SshTestSupport;

namespace {

// Runs a command of the OpenSSH tools; empty when it worked, else its output.
QString run(const QString& program, const QStringList& args, const QProcessEnvironment& env = {})
{
    // Used for ssh-add and ssh-keygen. Both output streams are merged, so the returned failure
    // text also carries what the tool wrote to its error stream.
    QProcess process;
    // An empty environment means the child inherits this process's own. startAgent passes a filled
    // one, to point ssh-add at its socket.
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return program + QStringLiteral(" timed out");
    // The exit code means something only after a normal exit, so a crash is checked first and
    // counts as a failure too.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
    return QString();
}

// sshd -E ends lines with CR LF; the pre-authentication child marks its lines " [preauth]".
QList<QByteArray> logLines(const SshTestServer& server)
{
    // Splitting at LF leaves the CR on each line, and the trim takes it off. The " [preauth]" mark
    // stays, so callers search with contains() and do not compare whole lines.
    QList<QByteArray> lines = server.logSince(0).split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    return lines;
}

// How many times sshd was asked about (or given a signature with) the key of that fingerprint.
int offersOf(const SshTestServer& server, const QString& fingerprint)
{
    // The count is per log line: a line must name the function, carry the fingerprint and hold one
    // of the two words. A line holding both words still adds one.
    int count = 0;
    for (const QByteArray& line : logLines(server)) {
        if (line.contains("userauth_pubkey:") && line.contains(fingerprint.toLatin1()) &&
            (line.contains(" querying ") || line.contains(" test ")))
            ++count;
    }
    return count;
}

// Wider than offersOf: any key matches, and so does a bare request for the publickey method. The
// tests use it negated, so the wide match makes their check stricter.
bool anyPublicKeyOffered(const SshTestServer& server)
{
    for (const QByteArray& line : logLines(server)) {
        if (line.contains("userauth_pubkey:") || line.contains("method publickey"))
            return true;
    }
    return false;
}

} // namespace

// The tests share one pattern: makeKey creates the keys, authorize lists the ones the server lets
// in, keyServer starts an sshd with the test's own settings, and signIn connects once and gives
// back the failure text. The outcome is then checked from three sides: that text, what the prompt
// recorded, and the server's log. The folder, the counter and the agent are shared by all tests,
// so the helpers replace or rename what an earlier test left there.
class TestSshSignin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs these slots in the order they are declared, and calls a slot once for each row
    // that its "_data" partner adds.
    void initTestCase();
    void cleanupTestCase();

    void keyFileSignsIn_data();
    void keyFileSignsIn();
    void encryptedKeyAsksForItsPassphrase_data();
    void encryptedKeyAsksForItsPassphrase();
    void abortEndsAnUnansweredQuestion();
    void keyReadableByOthersIsRefused();
    void agentKeysAreEachOfferedOnce_data();
    void agentKeysAreEachOfferedOnce();
    void keyFileTheAgentHoldsNeedsNoPassphrase();
    void passwordOnlyHostOffersNoAgentKey();
    void certificateSignsIn();
    void keyboardInteractiveRounds_data();
    void keyboardInteractiveRounds();
    void partialSuccessGetsTheNextMethod_data();
    void partialSuccessGetsTheNextMethod();
    void logsCarryNoSecret();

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

    // An ssh-agent of this test's own, holding those keys in that order; its socket.
    QString startAgent(const QStringList& keys);

    // Holds the keys, authorized_keys, the known_hosts files and the agent sockets. It is deleted
    // with its contents when the test object goes.
    QTemporaryDir m_dir;
    // Numbers both the agent sockets and the known_hosts files. It is raised before use, so the
    // first name gets 1 and none comes back within a run.
    int m_round = 0;
    // One agent at a time: startAgent ends the one before. It is declared after the folder and so
    // destroyed before it.
    QProcess m_agent;
};

void TestSshSignin::initTestCase()
{
    // A skip in initTestCase skips the whole class, so the tests below may count on being able to
    // start private servers and read their logs.
    if (!SshTestServer::shared().canInspect()) {
        QSKIP("needs root and the fixture script to start servers of its own");
    }
    QVERIFY(m_dir.isValid());
    // Only the agents this test starts, and only where it says so.
    qunsetenv("SSH_AUTH_SOCK");
    // sshd reads authorized_keys as the test user: the folder must let it in (the keys stay 0600).
    QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                    QFileDevice::ExeOther));
}

void TestSshSignin::cleanupTestCase()
{
    // Also right when no test got as far as starting an agent: the process is then not running and
    // there is nothing to end.
    if (m_agent.state() != QProcess::NotRunning) {
        m_agent.kill();
        m_agent.waitForFinished();
    }
}

QString TestSshSignin::startAgent(const QStringList& keys)
{
    // A QProcess cannot be started while it still runs, so the previous agent is killed and waited
    // for before the object is used again.
    if (m_agent.state() != QProcess::NotRunning) {
        m_agent.kill();
        m_agent.waitForFinished();
    }
    // A new name each time, because a killed agent can leave its socket file behind and the wait
    // below would take that old file for the new agent.
    const QString socket = path(QStringLiteral("agent%1.sock").arg(++m_round));
    // With -D the agent stays in the foreground, so this process is the agent itself and kill()
    // reaches it.
    m_agent.start(QStringLiteral("ssh-agent"), {QStringLiteral("-D"), QStringLiteral("-a"), socket});
    // A started process has not necessarily created its socket yet, and ssh-add would fail without
    // it. The file's appearance is the sign that the agent is there; after ten seconds the helper
    // gives up and returns an empty path.
    if (!m_agent.waitForStarted() || !QTest::qWaitFor([&] { return QFile::exists(socket); }, 10000))
        return QString();
    // Only ssh-add sees this socket in its environment. The test process stays without one, so a
    // connection uses this agent only if the test says so.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SSH_AUTH_SOCK"), socket);
    for (const QString& key : keys) {
        // One at a time: the agent lists keys in the order they were added.
        const QString problem = run(QStringLiteral("ssh-add"), {QStringLiteral("-q"), key}, env);
        // One key that cannot be added makes the whole agent useless to the caller, who checks for
        // an empty socket path before going on.
        if (!problem.isEmpty()) {
            qWarning().noquote() << problem;
            return QString();
        }
    }
    return socket;
}

QString TestSshSignin::makeKey(const QString& name, const QString& type, const QString& format,
                               const QString& passphrase)
{
    const QString file = path(name);
    // Names are used again by later rows ("id_rsa" by three of them), and ssh-keygen asks before
    // it overwrites a file, which nobody here would answer.
    QFile::remove(file);
    QFile::remove(file + QStringLiteral(".pub"));
    // The passphrase is always given with -N, even when it is empty, as ssh-keygen would otherwise
    // ask for one. An empty one leaves the key unencrypted.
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
    // The path of the private key; its public half lies beside it with ".pub" added, and authorize
    // depends on that name.
    return file;
}

void TestSshSignin::authorize(const QStringList& keys)
{
    // Takes private key paths and reads the ".pub" beside each, so a test that wants to delete the
    // public half must do so after this call. A key without that file adds no line.
    QByteArray lines;
    for (const QString& key : keys) {
        QFile pub(key + QStringLiteral(".pub"));
        if (pub.open(QIODevice::ReadOnly))
            lines += pub.readAll();
    }
    QFile file(path(QStringLiteral("authorized_keys")));
    // Truncating drops the keys of the test before, so the server lets in exactly the keys listed
    // in this call.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines);
    file.close();
    QVERIFY(QFile::setPermissions(file.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

std::unique_ptr<SshTestServer> TestSshSignin::keyServer(const QString& name, const QStringList& extra)
{
    SshTestServer::Options options;
    // sshd keeps the first value it reads for a keyword, which is why the extra lines go in front.
    // With "PasswordAuthentication yes" in `extra`, the "no" appended below has no effect.
    options.configLines = extra;
    // StrictModes is off because sshd would otherwise check owner and mode of authorized_keys and
    // the folders above it, and these lie in a temporary folder and not in the user's home.
    options.configLines << QStringLiteral("PubkeyAuthentication yes") << QStringLiteral("PasswordAuthentication no")
                        << QStringLiteral("AuthorizedKeysFile %1").arg(path(QStringLiteral("authorized_keys")))
                        << QStringLiteral("StrictModes no");
    QString error;
    // A null result means that the server did not start. The reason goes to the test's output and
    // the callers stop at their own check of the pointer.
    auto server = SshTestServer::startPrivate(QStringLiteral("signin-") + name, options, &error);
    if (!server)
        qWarning().noquote() << error;
    return server;
}

QString TestSshSignin::signIn(const SshTestServer& server, const SshAuthConfig& auth,
                              std::shared_ptr<AuthPrompt> prompt, const QString& password)
{
    // Each connection gets a known_hosts file of its own, so a host key remembered from an earlier
    // private server cannot get in the way of the sign-in under test.
    SshConnectionParams params =
        paramsFor(server, path(QStringLiteral("known_hosts%1").arg(++m_round)), acceptingPrompt());
    params.password = password;
    params.auth = auth;
    // Left out by the caller, this is null: a connection with nobody to ask for a passphrase or an
    // answer.
    params.authPrompt = std::move(prompt);
    // Also the limit on each wait during sign-in (a server that hung up mid-way is noticed by it).
    params.keepAliveIntervalMs = 2000;
    SshConnection ssh(params);
    const QFuture<void> connected = ssh.connectToHost();
    // This limit covers the whole connection, sign-in included. Its text differs from the ones the
    // tests look for, so a hang shows up as a failed check and not as a refused sign-in.
    if (!finishes(connected, 60000))
        return QStringLiteral("timed out");
    // The verdict is taken before closing. The close is waited for but its result is not used, so
    // it cannot change what the sign-in gave.
    const QString failure = failureText(connected);
    finishes(ssh.close(), 20000);
    return failure;
}

// The narrowest settings, with the key file as the only source of keys. Tests that need more
// switch on the agent, the password or keyboard-interactive on top of it.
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

    // Left empty, so makeKey passes no -m and ssh-keygen writes its default format.
    const QString openSsh;
    const QString pem = QStringLiteral("PEM");
    QTest::newRow("ed25519 OpenSSH") << "ed25519" << openSsh << true << "ssh-ed25519";
    QTest::newRow("ecdsa OpenSSH") << "ecdsa" << openSsh << true << "ecdsa-sha2-nistp256";
    // The type of an RSA key does not fix its signature algorithm: the same key can sign with
    // SHA-1, SHA-256 or SHA-512. The row demands the last of these.
    QTest::newRow("rsa OpenSSH") << "rsa" << openSsh << true << "rsa-sha2-512";
    // Without the ".pub" the public half has to come out of the private key file itself.
    QTest::newRow("ecdsa PEM alone") << "ecdsa" << pem << false << "ecdsa-sha2-nistp256";
    QTest::newRow("rsa PEM alone") << "rsa" << pem << false << "rsa-sha2-512";
    QTest::newRow("rsa PEM") << "rsa" << pem << true << "rsa-sha2-512";
}

void TestSshSignin::keyFileSignsIn()
{
    QFETCH(QString, type);
    QFETCH(QString, format);
    QFETCH(bool, publicHalfBeside);
    QFETCH(QString, acceptedAs);

    const QString key = makeKey(QStringLiteral("id_") + type, type, format);
    // Makes sure that ssh-keygen really wrote PEM; otherwise the PEM rows would only repeat the
    // OpenSSH ones.
    if (!format.isEmpty()) {
        QFile head(key);
        QVERIFY(head.open(QIODevice::ReadOnly));
        // readLine() takes the header away, so readAll() sees the rest of the file. An OpenSSH key
        // would still be caught there, as its END line names OPENSSH as well.
        QVERIFY2(head.readLine().startsWith("-----BEGIN ") && !head.readAll().contains("OPENSSH"), "not PEM");
    }
    // Before the public half is removed below, since authorize reads it from there.
    authorize({key});
    if (!publicHalfBeside)
        QVERIFY(QFile::remove(key + QStringLiteral(".pub")));
    // At DEBUG3 sshd names the algorithm of a signature, not only of a query.
    const auto server = keyServer(QStringLiteral("keyfile"), {QStringLiteral("LogLevel DEBUG3")});
    QVERIFY(server);
    QCOMPARE(signIn(*server, keyFileOnly(key)), QString());
    const QByteArray log = server->logSince(0);
    QVERIFY2(log.contains("Accepted publickey for " + server->user().toUtf8()), log.right(3000).constData());
    // "Accepted" alone would not tell which algorithm was used; this line of the log ties the
    // signature to the one the row expects.
    QVERIFY2(log.contains("have " + acceptedAs.toUtf8() + " signature"), log.right(3000).constData());
}

void TestSshSignin::encryptedKeyAsksForItsPassphrase_data()
{
    // One entry for each question in turn; an entry without a value is a user who cancels.
    QTest::addColumn<QList<std::optional<QString>>>("answers");
    QTest::addColumn<bool>("signsIn");
    // The attempt number each question must carry, counted from 0. Its length is also the number
    // of questions expected.
    QTest::addColumn<QList<int>>("attemptsAsked");
    QTest::addColumn<int>("failedReported"); // passphraseFailed: only for a first answer that was wrong
    QTest::addColumn<QString>("failureContains");

    const QString right = QStringLiteral("correct horse");
    const QString wrong = QStringLiteral("battery staple");
    using Answers = QList<std::optional<QString>>;
    QTest::newRow("right at once") << Answers{right} << true << QList<int>{0} << 0 << QString();
    // Question 0 gets the wrong phrase, which is reported once as failed; question 1 gets the
    // right one and the key opens.
    QTest::newRow("right after a wrong one") << Answers{wrong, right} << true << QList<int>{0, 1} << 1 << QString();
    // Questions 0, 1 and 2 are all answered wrongly and no fourth one follows. Only the first
    // answer is reported as failed, hence 1 and not 3.
    QTest::newRow("three wrong") << Answers{wrong, wrong, wrong} << false << QList<int>{0, 1, 2} << 1
                                 << QStringLiteral("no es correcta (3 intentos)");
    // One question and no report of a failure, because no phrase was given that could have been
    // wrong.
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

    // The passphrase must stay the same as `right` in the data function, or no row could sign in.
    const QString key =
        makeKey(QStringLiteral("id_locked"), QStringLiteral("ed25519"), {}, QStringLiteral("correct horse"));
    authorize({key});
    const auto server = keyServer(QStringLiteral("passphrase"));
    QVERIFY(server);
    auto prompt = std::make_shared<TestAuthPrompt>();
    prompt->passphrases = answers;
    // The user's wish to keep the phrase. On success it must come back together with the report
    // that the phrase worked, which workedKeep shows.
    prompt->keep = true;
    SshAuthConfig auth = keyFileOnly(key);
    // An arbitrary value; the test only checks that it arrives unchanged in every passphrase
    // request.
    auth.hostId = QStringLiteral("host-42");

    const QString failure = signIn(*server, auth, prompt);
    if (signsIn) {
        QCOMPARE(failure, QString());
        // Reported exactly once, also in the row where a wrong phrase came first.
        QCOMPARE(prompt->worked.size(), 1);
        QCOMPARE(prompt->workedKeep, QList<bool>{true});
    } else {
        QVERIFY2(failure.contains(failureContains), qPrintable(failure));
        QVERIFY2(failure.contains(QStringLiteral("se probó: archivo de clave")), qPrintable(failure));
        // A phrase that did not open the key must never be reported as one that worked, since such
        // a report also carries the wish to keep it.
        QVERIFY(prompt->worked.isEmpty());
        QVERIFY(!server->logSince(0).contains("Accepted publickey"));
    }
    QList<int> attempts;
    // Each request has to say which key and which host it is about, not only the first one.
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

void TestSshSignin::abortEndsAnUnansweredQuestion()
{
    const QString key =
        makeKey(QStringLiteral("id_unanswered"), QStringLiteral("ed25519"), {}, QStringLiteral("never typed"));
    authorize({key});
    const auto server = keyServer(QStringLiteral("unanswered"));
    QVERIFY(server);
    auto prompt = std::make_shared<TestAuthPrompt>();
    // The prompt records the question but leaves it open, so the sign-in stays in the middle of it
    // for as long as the test needs.
    prompt->neverAnswer = true;
    SshConnectionParams params = paramsFor(*server, path(QStringLiteral("known_hosts_unanswered")), acceptingPrompt());
    params.auth = keyFileOnly(key);
    params.authPrompt = prompt;
    // Held by pointer so that the handle can be destroyed while the connection is still being
    // made. signIn waits for the end and could not do this.
    auto ssh = std::make_unique<SshConnection>(params);
    const QFuture<void> connected = ssh->connectToHost();
    // Only once the question has arrived is the sign-in known to be waiting on it. Destroying the
    // handle earlier would test a different moment.
    QTRY_COMPARE_WITH_TIMEOUT(prompt->passphraseRequests.size(), 1, 30000);
    QVERIFY(!connected.isFinished());
    // The worker waits on the question; closing the connection's handle must not leave it there.
    ssh.reset();
    // The future is a copy of its own and outlives the handle, so the end of the connection can
    // still be observed through it.
    QVERIFY(finishes(connected, 20000));
    // The end counts as a cancellation and not as a failed sign-in or a wrong passphrase.
    QCOMPARE(failureText(connected), SshTexts::cancelled());
    // The future finishing does not prove that the worker has ended. The count is not tied to one
    // connection, so workers of earlier tests must be gone as well.
    QTRY_COMPARE_WITH_TIMEOUT(SshConnection::activeWorkerCount(), 0, 15000);
}

void TestSshSignin::keyReadableByOthersIsRefused()
{
    const QString key = makeKey(QStringLiteral("id_open"), QStringLiteral("ed25519"));
    authorize({key});
    // ssh-keygen creates private keys with mode 0600; this opens the key to reading by group and
    // others.
    QVERIFY(::chmod(QFile::encodeName(key).constData(), 0644) == 0);
    const auto server = keyServer(QStringLiteral("open"));
    QVERIFY(server);
    const QString failure = signIn(*server, keyFileOnly(key));
    // The message must give the mode found, the reason and, with the key's path, the command that
    // puts it right.
    QVERIFY2(failure.contains(QStringLiteral("permisos 0644 son demasiado abiertos")), qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("no debe ser accesible para otros usuarios")), qPrintable(failure));
    QVERIFY2(failure.contains(QStringLiteral("«chmod 600 %1»").arg(key)), qPrintable(failure));
    // Refused before anything reached the server.
    QVERIFY(!anyPublicKeyOffered(*server));
    // Made private, the same key signs in.
    QVERIFY(::chmod(QFile::encodeName(key).constData(), 0600) == 0);
    QCOMPARE(signIn(*server, keyFileOnly(key)), QString());
}

void TestSshSignin::agentKeysAreEachOfferedOnce_data()
{
    // The rows hold short names, not paths. The test makes a key for each name and looks its path
    // up when it fills the agent and the settings.
    QTest::addColumn<QStringList>("inAgent");
    QTest::addColumn<QString>("keyFile");
    QTest::addColumn<int>("maxAuthTries");
    QTest::addColumn<bool>("signsIn");
    QTest::addColumn<QString>("tried");

    // "right" is the authorised key; the others are refused. With MaxAuthTries the number of
    // distinct keys, a key offered twice would use up the attempts before the right one.
    QTest::newRow("right key last in the agent")
        << QStringList{"wrong1", "wrong2", "right"} << QString() << 3 << true << QString();
    // The agent's two keys use up two of the three attempts, and the key file signs in with the
    // last one.
    QTest::newRow("key file after the agent's keys")
        << QStringList{"wrong1", "wrong2"} << QStringLiteral("right") << 3 << true << QString();
    // "wrong1" takes the first of two attempts and "right", offered from the agent, signs in with
    // the second. Nothing is left over for the key file.
    QTest::newRow("right key in the agent and as the key file")
        << QStringList{"wrong1", "right"} << QStringLiteral("right") << 2 << true << QString();
    // One attempt to spare, so only offering it twice would end the connection.
    QTest::newRow("key file the agent offered already")
        << QStringList{"wrong1", "wrong2"} << QStringLiteral("wrong2") << 3 << false
        << QStringLiteral("el servidor acepta publickey; se probó: clave del agente (2)");
    // The server hangs up after its last allowed attempt; the sign-in ends with what was tried.
    QTest::newRow("more keys than the server allows")
        << QStringList{"wrong1", "wrong2", "wrong3"} << QString() << 2 << false
        << QStringLiteral("se probó: clave del agente (3). El servidor cortó la conexión");
}

void TestSshSignin::agentKeysAreEachOfferedOnce()
{
    QFETCH(QStringList, inAgent);
    QFETCH(QString, keyFile);
    QFETCH(int, maxAuthTries);
    QFETCH(bool, signsIn);
    QFETCH(QString, tried);

    // Keys take these types in turn by position, so an agent with three keys holds one of each
    // kind.
    const QStringList types{QStringLiteral("ed25519"), QStringLiteral("ecdsa"), QStringLiteral("rsa")};
    // The distinct keys in the order they should be offered: the agent's first, then the key file
    // unless the agent holds it too. The check at the end relies on this order.
    QStringList names = inAgent;
    if (!keyFile.isEmpty() && !names.contains(keyFile))
        names << keyFile;
    QMap<QString, QString> keys;
    for (int i = 0; i < names.size(); ++i)
        keys[names[i]] = makeKey(QStringLiteral("id_agent_") + names[i], types[i % types.size()]);
    QStringList agentKeys;
    for (const QString& name : inAgent)
        agentKeys << keys[name];
    // Rows without the authorised key get one made here that nobody offers. The server then has a
    // valid key on its list and still refuses all those it is shown.
    const QString right = keys.contains(QStringLiteral("right"))
                              ? keys[QStringLiteral("right")]
                              : makeKey(QStringLiteral("id_agent_right"), QStringLiteral("ed25519"));
    authorize({right});
    const QString socket = startAgent(agentKeys);
    QVERIFY(!socket.isEmpty());
    const auto server = keyServer(QStringLiteral("agent"), {QStringLiteral("MaxAuthTries %1").arg(maxAuthTries)});
    QVERIFY(server);

    SshAuthConfig auth;
    auth.publicKey = true;
    auth.password = false;
    auth.useAgent = true;
    // Named in the settings, as the environment variable was removed at the start.
    auth.agentSocket = socket;
    auth.keyFile = keyFile.isEmpty() ? QString() : keys[keyFile];
    const QString failure = signIn(*server, auth);
    if (signsIn) {
        QCOMPARE(failure, QString());
    } else {
        QVERIFY2(failure.contains(tried), qPrintable(failure));
        // In the failing rows the key file is either not set or already offered by the agent, so
        // the text must not claim that it was tried.
        QVERIFY2(!failure.contains(SshTexts::triedKeyFile()), qPrintable(failure));
    }
    // Those the server heard of before it hung up, each once.
    const qsizetype offered = qMin(names.size(), qsizetype(maxAuthTries));
    for (const QString& name : names.first(offered)) {
        QVERIFY2(offersOf(*server, SshTestServer::fingerprintOf(keys[name] + QStringLiteral(".pub"))) == 1,
                 qPrintable(name + QLatin1Char('\n') + QString::fromUtf8(server->logSince(0).right(4000))));
    }
}

void TestSshSignin::keyFileTheAgentHoldsNeedsNoPassphrase()
{
    // The encrypted key file alone (no ".pub"), and the same key unlocked in the agent.
    const QString key = makeKey(QStringLiteral("id_held"), QStringLiteral("ed25519"), {}, QStringLiteral("held"));
    // Without the ".pub", the client can know that this is the agent's key only from the encrypted
    // file. The OpenSSH format stores the public half there unencrypted.
    QVERIFY(QFile::remove(key + QStringLiteral(".pub")));
    const QString unlocked = path(QStringLiteral("id_held_unlocked"));
    QFile::remove(unlocked);
    QVERIFY(QFile::copy(key, unlocked));
    // Takes the passphrase off the copy: -P gives the old one and -N the empty new one. ssh-add
    // can then load it without asking, and it is still the same key.
    QCOMPARE(run(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-q"), QStringLiteral("-p"), QStringLiteral("-P"), QStringLiteral("held"),
                  QStringLiteral("-N"), QString(), QStringLiteral("-f"), unlocked}),
             QString());
    // Another key is authorised on purpose. If the server took the agent's key, the sign-in would
    // end there and never come to the key file.
    authorize({makeKey(QStringLiteral("id_held_other"), QStringLiteral("ed25519"))});
    const QString socket = startAgent({unlocked});
    QVERIFY(!socket.isEmpty());
    const auto server = keyServer(QStringLiteral("held"));
    QVERIFY(server);
    // Has no answers prepared; it is here to show that no question was asked.
    auto prompt = std::make_shared<TestAuthPrompt>();
    SshAuthConfig auth = keyFileOnly(key);
    auth.useAgent = true;
    auth.agentSocket = socket;
    const QString failure = signIn(*server, auth, prompt);
    QVERIFY2(failure.contains(QStringLiteral("se probó: clave del agente (1)")) &&
                 !failure.contains(SshTexts::triedKeyFile()),
             qPrintable(failure));
    // The agent had offered it: no passphrase asked, and the server heard of the key once.
    QVERIFY(prompt->passphraseRequests.isEmpty());
    // The unlocked copy has the same fingerprint as the encrypted file, so an offer from either
    // source would be counted here.
    QCOMPARE(offersOf(*server, SshTestServer::fingerprintOf(unlocked)), 1);
}

void TestSshSignin::passwordOnlyHostOffersNoAgentKey()
{
    // The agent holds a key the server would take; a host set to the password does not offer it.
    const QString key = makeKey(QStringLiteral("id_agent_password"), QStringLiteral("ed25519"));
    authorize({key});
    const QString socket = startAgent({key});
    QVERIFY(!socket.isEmpty());
    qputenv("SSH_AUTH_SOCK", QFile::encodeName(socket));
    // This line comes before the "no" that keyServer adds, so the server takes passwords and keys
    // alike. Leaving the key out is then the client's decision.
    const auto server = keyServer(QStringLiteral("password"), {QStringLiteral("PasswordAuthentication yes")});
    qunsetenv("SSH_AUTH_SOCK");
    QVERIFY(server);

    // Here the agent is reachable through the environment, as it would be in a user's session. The
    // variable is removed before the first check, because a failed check leaves the function and
    // would otherwise leave it set for later tests.
    qputenv("SSH_AUTH_SOCK", QFile::encodeName(socket));
    const QString wrong = signIn(*server, SshAuthConfig{}, {}, QStringLiteral("not the password"));
    const QString right = signIn(*server, SshAuthConfig{}, {}, server->password());
    qunsetenv("SSH_AUTH_SOCK");
    // Compared whole: with the password alone the text is the plain one, without a list of what
    // was tried.
    QCOMPARE(wrong, SshTexts::authenticationFailed(server->user(), server->host()));
    QCOMPARE(right, QString());
    const QByteArray log = server->logSince(0);
    QVERIFY(log.contains("Accepted password for " + server->user().toUtf8()));
    // Not even "none" first: the password request is the only one, as it always was.
    QVERIFY2(!anyPublicKeyOffered(*server), log.right(3000).constData());
    QVERIFY2(!log.contains("method none"), log.right(3000).constData());
}

void TestSshSignin::certificateSignsIn()
{
    const QString ca = makeKey(QStringLiteral("test_ca"), QStringLiteral("ed25519"));
    const QString key = makeKey(QStringLiteral("id_cert"), QStringLiteral("ecdsa"));
    // makeKey removes the key and its ".pub" but not a certificate, so that is done here.
    QFile::remove(key + QStringLiteral("-cert.pub"));
    // The certificate has to name the account that signs in, and the private server does not exist
    // yet at this point.
    const QString user = SshTestServer::shared().user();
    // Signs the public key with the CA's: -I is the identity, -n the user it is valid for, and -V
    // its lifetime. Starting five minutes back leaves room for a small difference in time.
    // ssh-keygen writes the result beside the key as "id_cert-cert.pub".
    QCOMPARE(run(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-q"), QStringLiteral("-s"), ca, QStringLiteral("-I"), QStringLiteral("signin-test"),
                  QStringLiteral("-n"), user, QStringLiteral("-V"), QStringLiteral("-5m:+1h"),
                  key + QStringLiteral(".pub")}),
             QString());
    QVERIFY(QFile::exists(key + QStringLiteral("-cert.pub")));
    // No authorized_keys at all: only the CA's signature lets the key in.
    const auto server = keyServer(QStringLiteral("cert"), {QStringLiteral("TrustedUserCAKeys %1.pub").arg(ca),
                                                           QStringLiteral("AuthorizedKeysFile none")});
    QVERIFY(server);
    QCOMPARE(signIn(*server, keyFileOnly(key)), QString());
    // The settings name only the private key, so the certificate was found by its place beside it.
    // "ECDSA-CERT" in the log shows that the certificate was accepted and not the bare key.
    QVERIFY2(server->logSince(0).contains("Accepted publickey for " + user.toUtf8()) &&
                 server->logSince(0).contains("ECDSA-CERT"),
             server->logSince(0).right(3000).constData());

    // The same key without its certificate is refused, and the failure names what was tried.
    QVERIFY(QFile::rename(key + QStringLiteral("-cert.pub"), key + QStringLiteral("-cert.pub.away")));
    // The server is the same one, with no authorized_keys, so the missing certificate is the only
    // difference.
    const QString failure = signIn(*server, keyFileOnly(key));
    QVERIFY2(failure.contains(QStringLiteral("el servidor acepta publickey; se probó: archivo de clave")),
             qPrintable(failure));
}

void TestSshSignin::keyboardInteractiveRounds_data()
{
    QTest::addColumn<QString>("methods"); // sshd's AuthenticationMethods
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<int>("rounds");

    QTest::newRow("one round") << "keyboard-interactive" << false << 1;
    // In AuthenticationMethods a comma means "and then": the method has to succeed twice, and the
    // user is asked twice.
    QTest::newRow("two rounds") << "keyboard-interactive,keyboard-interactive" << false << 2;
    // The key alone gives only partial success, after which the server asks for the round.
    QTest::newRow("key, then a round") << "publickey,keyboard-interactive" << true << 1;
}

void TestSshSignin::keyboardInteractiveRounds()
{
    QFETCH(QString, methods);
    QFETCH(bool, withKey);
    QFETCH(int, rounds);

    const QString key = makeKey(QStringLiteral("id_kbd"), QStringLiteral("ed25519"));
    authorize({key});
    // PAM asks for the account's password (pam_unix), as a real server's two-factor set-up would
    // ask for a code.
    const auto server = keyServer(QStringLiteral("kbdint"),
                                  {QStringLiteral("UsePAM yes"), QStringLiteral("KbdInteractiveAuthentication yes"),
                                   QStringLiteral("AuthenticationMethods ") + methods});
    QVERIFY(server);
    auto prompt = std::make_shared<TestAuthPrompt>();
    // One answer list for each round, holding a single answer, as the prompt of a round asks only
    // for the account's password.
    for (int i = 0; i < rounds; ++i)
        prompt->rounds << QStringList{server->password()};
    SshAuthConfig auth;
    auth.publicKey = withKey;
    auth.keyboardInteractive = true;
    // With the password method off, the password can reach the server only as the answer to a
    // prompt.
    auth.password = false;
    auth.useAgent = false;
    auth.keyFile = withKey ? key : QString();
    QCOMPARE(signIn(*server, auth, prompt), QString());
    // Exactly as many questions as rounds: a round without prompts must not be shown to the user.
    QCOMPARE(prompt->keyboardRequests.size(), rounds);
    for (const KeyboardInteractiveRequest& request : prompt->keyboardRequests) {
        QCOMPARE(request.user, server->user());
        QCOMPARE(request.host, server->host());
        QCOMPARE(request.prompts.size(), 1);
        // Without its first letter the word matches in both spellings, "Password" and "password".
        QVERIFY2(request.prompts.first().text.contains(QStringLiteral("assword")),
                 qPrintable(request.prompts.first().text));
        // The server's wish that the answer stays hidden while it is typed must reach the prompt.
        QVERIFY(!request.prompts.first().echo);
    }
    // Nothing secret reaches the log of the test run, which includes this layer's messages.
    QVERIFY(!server->logSince(0).contains(server->password().toUtf8()));

    // A user who does not answer ends that method; the text says what the server wanted.
    auto silent = std::make_shared<TestAuthPrompt>();
    const QString failure = signIn(*server, auth, silent);
    QVERIFY2(failure.contains(QStringLiteral("keyboard-interactive")) &&
                 failure.contains(SshTexts::keyboardInteractiveCancelled()),
             qPrintable(failure));
}

void TestSshSignin::partialSuccessGetsTheNextMethod_data()
{
    // Empty stands for the server's real password, which is filled in by the test because there is
    // no server yet when the rows are made.
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("signsIn");
    QTest::addColumn<QString>("failure");

    QTest::newRow("key, then the password") << QString() << true << QString();
    QTest::newRow("key, then a wrong password")
        << QStringLiteral("not the password") << false
        << QStringLiteral("el servidor acepta password; se probó: archivo de clave, contraseña");
}

void TestSshSignin::partialSuccessGetsTheNextMethod()
{
    QFETCH(QString, password);
    QFETCH(bool, signsIn);
    QFETCH(QString, failure);

    const QString key = makeKey(QStringLiteral("id_partial"), QStringLiteral("rsa"));
    authorize({key});
    // Both methods are required in this order, so the accepted key does not finish the sign-in.
    const auto server =
        keyServer(QStringLiteral("partial"), {QStringLiteral("PasswordAuthentication yes"),
                                              QStringLiteral("AuthenticationMethods publickey,password")});
    QVERIFY(server);
    SshAuthConfig auth = keyFileOnly(key);
    auth.password = true;
    const QString text = signIn(*server, auth, {}, password.isEmpty() ? server->password() : password);
    if (signsIn) {
        QCOMPARE(text, QString());
        QVERIFY(server->logSince(0).contains("Accepted password for " + server->user().toUtf8()));
    } else {
        // After the key, only the password is left in what the server accepts, while the list of
        // what was tried still names both.
        QVERIFY2(text.contains(failure), qPrintable(text));
    }
    // Checked for both rows: even with the wrong password, the key must have been accepted as the
    // first step.
    QVERIFY2(server->logSince(0).contains("Partial publickey for " + server->user().toUtf8()),
             server->logSince(0).right(3000).constData());
}

void TestSshSignin::logsCarryNoSecret()
{
    // The phrases are unusual enough not to turn up in a log by chance, so a match means that the
    // secret itself was written.
    const QString passphrase = QStringLiteral("Phrase-Secret-91");
    const QString key = makeKey(QStringLiteral("id_secret"), QStringLiteral("ed25519"), {}, passphrase);
    authorize({key});
    const auto server = keyServer(QStringLiteral("secret"),
                                  {QStringLiteral("UsePAM yes"), QStringLiteral("KbdInteractiveAuthentication yes"),
                                   QStringLiteral("PasswordAuthentication yes"),
                                   QStringLiteral("AuthenticationMethods "
                                                  "publickey,keyboard-interactive")});
    QVERIFY(server);
    auto prompt = std::make_shared<TestAuthPrompt>();
    // A wrong phrase first, so that the handling of a failed one is also covered by the search.
    prompt->passphrases = {QStringLiteral("Wrong-Phrase-55"), passphrase};
    prompt->rounds = {{server->password()}};
    SshAuthConfig auth = keyFileOnly(key);
    auth.keyboardInteractive = true;

    // libssh at its most talkative, and every category of ours on.
    auto capture = std::make_unique<VerboseLogCapture>();
    // The capture covers just this call and ends before the checks. Its lines are read through a
    // static function and outlive the object.
    const QString failure = signIn(*server, auth, prompt);
    capture.reset();

    // The sign-in has to succeed, as otherwise some of the secrets might not have been used and
    // their absence would prove nothing.
    QCOMPARE(failure, QString());
    QCOMPARE(prompt->keyboardRequests.size(), 1);
    const QString all = VerboseLogCapture::lines().join(QLatin1Char('\n'));
    // Guards against an empty or terse log, in which the search for secrets would find nothing
    // whatever the code does.
    QVERIFY2(all.contains(QStringLiteral("keyboard-interactive")), "expected a verbose log to search");
    // PAM's closing round asks nothing; it was answered without a question to the user (one
    // request above).
    QVERIFY(all.contains(QStringLiteral("keyboard-interactive round with 0 prompts")));
    for (const QString& secret : {passphrase, QStringLiteral("Wrong-Phrase-55"), server->password()})
        QVERIFY2(!all.contains(secret), qPrintable(secret));
}

// Connections and futures need an event loop but no window system, so the test runs with a
// QCoreApplication.
QTEST_GUILESS_MAIN(TestSshSignin)
#include "tst_ssh_signin.moc"
