// Connection, shell, host keys, failures and teardown of SshConnection against a real sshd.

#include "platform/ssh/SshConnection.h"

#include "SshTestServer.h"
#include "SshTestSupport.h"
#include "TestHostKeyPrompt.h"
#include "VerboseLogCapture.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>

using namespace SshTestSupport;

// The connection-failure table stores SshError::Kind in a column, and QTest carries column values
// by metatype. The macro specialises a Qt template, so it has to stand at global scope, ahead of
// the unnamed namespace and of the first addColumn that uses the type.
Q_DECLARE_METATYPE(SshError::Kind)

namespace {

// Collects shell output and offers "wait until it shows X".
class ShellTranscript {
public:
    // The lambda holds this, but the connection's context object is ssh, so Qt does not disconnect
    // it when the transcript goes away. No shellOutput may be delivered after that point, which is
    // why the tests that use a transcript wait for close() before they leave their scope.
    explicit ShellTranscript(SshConnection& ssh)
    {
        QObject::connect(&ssh, &SshConnection::shellOutput, &ssh,
                         [this](const QByteArray& chunk) { m_text.append(chunk); });
    }
    // Runs the event loop until the needle shows up, which is what lets shellOutput be delivered
    // while the test waits. The search covers the accumulated text from m_mark on, not single
    // chunks, so a needle cut in two by a chunk border is still found. Returns false when
    // timeoutMs runs out.
    bool waitFor(const QByteArray& needle, int timeoutMs = 10000)
    {
        return QTest::qWaitFor([&] { return m_text.indexOf(needle, m_mark) >= 0; }, timeoutMs);
    }
    // Later waits only look at output that arrives from now on.
    void mark() { m_mark = m_text.size(); }
    // All output since construction, including what came before the last mark(); the tests also
    // print it when a wait fails.
    const QByteArray& text() const { return m_text; }

private:
    QByteArray m_text;
    // Offset into m_text where waitFor starts looking. It begins at 0, so waits before the first
    // mark() see everything received so far.
    qsizetype m_mark = 0;
};

} // namespace

class TestSshConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void shellRunsAndFollowsTheWindowSize();
    void shellOutputArrivesIntactAndInOrder_data();
    void shellOutputArrivesIntactAndInOrder();
    void exitClosesTheShellOnce();
    void connectionFailures_data();
    void connectionFailures();
    void failedConnectHoldsNoConnection();
    void serverHangingUpIsToldInOurWords();
    void unknownHostKeyIsAskedThenRemembered();
    void refusedHostKeyEndsTheAttempt_data();
    void refusedHostKeyEndsTheAttempt();
    void changedHostKeyIsRefused_data();
    void changedHostKeyIsRefused();
    void keepAliveReachesTheServer();
    void logsCarryNoPassword();
    void teardownLeavesNothingBehind_data();
    void teardownLeavesNothingBehind();
    void operationsAfterCloseFail();

private:
    const SshTestServer& server() const { return SshTestServer::shared(); }
    // The default argument is evaluated anew at each call, so two plain params() calls do not
    // share a prompt. A test that counts questions or warnings creates the prompt itself and
    // passes it in. Valid only after init(), which sets m_knownHosts.
    SshConnectionParams params(std::shared_ptr<HostKeyPrompt> prompt = acceptingPrompt()) const
    {
        return paramsFor(server(), m_knownHosts, std::move(prompt));
    }

    QTemporaryDir m_dir;
    // Only a path. Neither the file nor its folder exists when a test starts, so a test that wants
    // lines in it beforehand has to create both.
    QString m_knownHosts;
    int m_baseThreads = 0;
    int m_baseDescriptors = 0;
};

void TestSshConnection::initTestCase()
{
    if (!server().isUsable()) {
        // A skip in initTestCase() skips all the tests of the class, so a machine without a usable
        // server reports a skip with the reason instead of a row of failures.
        QSKIP(qPrintable(server().problem()));
    }
    QVERIFY(m_dir.isValid());
}

void TestSshConnection::init()
{
    static int round = 0;
    // The counter is static and init() also runs for each data row, so the paths go
    // data1/known_hosts, data2/known_hosts and so on. A host key accepted in one round is thus
    // still unknown in the next.
    m_knownHosts = m_dir.filePath(QStringLiteral("data%1/known_hosts").arg(++round));
    // The baseline may be taken only once no worker is left. A worker that was still ending would
    // be counted in, and cleanup() would then wait for a number that does not come back.
    QTRY_COMPARE_WITH_TIMEOUT(SshConnection::activeWorkerCount(), 0, 15000);
    m_baseThreads = threadCount();
    m_baseDescriptors = openDescriptorCount();
}

void TestSshConnection::cleanup()
{
    // Every test ends with its connections gone: no worker thread, no socket.
    QTRY_COMPARE_WITH_TIMEOUT(SshConnection::activeWorkerCount(), 0, 15000);
    // The counts must equal the baseline, so a drop below it fails just as a leak does. Each wait
    // polls for up to 15 seconds because a thread or socket may take a moment to go after the
    // worker count has reached 0.
    QTRY_COMPARE_WITH_TIMEOUT(threadCount(), m_baseThreads, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(openDescriptorCount(), m_baseDescriptors, 15000);
}

void TestSshConnection::shellRunsAndFollowsTheWindowSize()
{
    SshConnection ssh(params());
    QSignalSpy tcpUp(&ssh, &SshConnection::tcpConnected);
    ShellTranscript shell(ssh);
    // There is no connectToHost() before this: asking for the shell has to bring the connection up
    // by itself, and the spy checks that it did so with one TCP connection.
    const QFuture<void> opened = ssh.openShell(80, 24);
    QVERIFY(finishes(opened));
    QCOMPARE(failureText(opened), QString());
    QCOMPARE(tcpUp.count(), 1);

    // The terminal echoes the typed line, but that echo reads sum-$((6*7)), so sum-42 can only
    // come from the shell having run it. TERM is printed first, which is why it can be checked
    // without a wait of its own.
    ssh.writeToShell("echo \"TERM=$TERM\"; echo sum-$((6*7))\n");
    QVERIFY2(shell.waitFor("sum-42"), shell.text().constData());
    QVERIFY(shell.text().contains("TERM=xterm-256color"));

    // A shell opened for a view that was never shown reports the emulator's initial size.
    shell.mark();
    // stty prints rows before columns while openShell takes columns first, so openShell(80, 24) is
    // seen as 24 80.
    ssh.writeToShell("stty size\n");
    QVERIFY2(shell.waitFor("24 80"), shell.text().constData());

    // The view grew: the program on the server must learn the new size.
    shell.mark();
    // The command follows the resize without a wait in between, so the test also relies on the two
    // reaching the server in the order of the calls. 120 columns by 40 rows comes back as 40 120.
    ssh.resizeShell(120, 40);
    ssh.writeToShell("stty size\n");
    QVERIFY2(shell.waitFor("40 120"), shell.text().constData());

    // Typed text reaches the server as UTF-8 and comes back whole.
    shell.mark();
    // od turns the text into hex, so the echo of the typed line cannot satisfy the wait. The text
    // and its newline are 17 bytes and od starts a new output line after 16; tr removes that break
    // and the spaces, leaving one run from c3b1 for ñ to 0a for the newline.
    ssh.writeToShell(QStringLiteral("printf '%s\\n' \"ñandú-€-𝄞\" | od -An -tx1 | tr -d ' \\n'; echo\n").toUtf8());
    QVERIFY2(shell.waitFor("c3b1616e64c3ba2de282ac2df09d849e0a"), shell.text().constData());

    QVERIFY(finishes(ssh.close()));
}

void TestSshConnection::shellOutputArrivesIntactAndInOrder_data()
{
    QTest::addColumn<int>("megabytes");
    QTest::addColumn<int>("receiverBusyMs"); // how long the UI thread takes no events at the start

    QTest::newRow("receiver keeps up") << 3 << 0;
    // The reader on the worker runs far ahead, stops at its limit of unconsumed output and must
    // pick up again as the receiver catches up chunk by chunk.
    QTest::newRow("receiver falls behind") << 16 << 3000;
}

void TestSshConnection::shellOutputArrivesIntactAndInOrder()
{
    QFETCH(int, megabytes);
    QFETCH(int, receiverBusyMs);
    if (!server().canInspect()) {
        QSKIP("needs the local fixture to place a file on the server");
    }
    // Multi-byte text: SSH packets and our chunks cut it at arbitrary bytes, and every byte must
    // still arrive, in order.
    QByteArray content;
    // The seven-digit counter makes each line unique, so a lost, repeated or swapped piece changes
    // the result even where the rest of the text is the same. The content ends with a newline,
    // which the later wait for a newline followed by END depends on.
    for (int i = 0; content.size() < megabytes * 1024 * 1024; ++i) {
        content += QStringLiteral("%1 ñandú €uro 𝄞 clave ☃ — línea\n").arg(i, 7, 10, QLatin1Char('0')).toUtf8();
    }
    const QString path = SshTestServer::homeOf(server().user()) + QStringLiteral("/stream-test.txt");
    {
        // The file lives in its own scope so that it is flushed and closed before the server reads
        // it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QVERIFY(SshTestServer::giveTo(path, server().user()));

    SshConnection ssh(params());
    ShellTranscript shell(ssh);
    QVERIFY(finishes(ssh.openShell(80, 24)));
    // No echo and no newline translation, so the bytes between the marks are the file's own.
    ssh.writeToShell("stty -echo -onlcr; printf '%s\\n' BEG''IN; cat ~/stream-test.txt; printf '%s\\n' EN''D\n");
    if (receiverBusyMs > 0) {
        // The echo of the command shows BEG''IN with the quotes; the shell joins the halves, so
        // BEGIN with a newline marks real output. Waiting for it makes sure the stream has started
        // before the thread stops taking events.
        QVERIFY(shell.waitFor("BEGIN\n", 10000));
        // msleep blocks this thread without running its event loop, unlike QTest::qWait. No
        // shellOutput is handled for the whole time, so output has to pile up on the other side.
        QThread::msleep(static_cast<unsigned long>(receiverBusyMs));
    }
    QVERIFY(shell.waitFor("\nEND\n", 60000));
    const QByteArray& text = shell.text();
    const qsizetype begin = text.indexOf("BEGIN\n") + 6;
    const qsizetype end = text.lastIndexOf("END\n");
    // 6 is the length of BEGIN plus its newline. A missing marker gives -1 + 6 = 5, so begin > 5
    // means that it was found.
    QVERIFY(begin > 5 && end > begin);
    const QByteArray received = text.mid(begin, end - begin);
    // The sizes are compared first so that lost or doubled bytes show up as two numbers; the
    // contents are then compared as a plain condition.
    QCOMPARE(received.size(), content.size());
    QVERIFY(received == content);
    QFile::remove(path);
    QVERIFY(finishes(ssh.close()));
}

void TestSshConnection::exitClosesTheShellOnce()
{
    SshConnection ssh(params());
    QSignalSpy closed(&ssh, &SshConnection::shellClosed);
    QVERIFY(finishes(ssh.openShell(80, 24)));
    ssh.writeToShell("exit\n");
    QVERIFY(closed.wait(10000));
    QCOMPARE(closed.first().first().toString(), QString()); // a normal end, not a failure
    // qWait runs the event loop, so a second shellClosed, from the channel ending or from the
    // write below, would be delivered and counted before the final check.
    QTest::qWait(300);
    ssh.writeToShell("echo after-exit\n"); // ignored: nothing to write to
    QTest::qWait(200);
    QCOMPARE(closed.count(), 1);
    QVERIFY(finishes(ssh.close()));
}

void TestSshConnection::connectionFailures_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<SshError::Kind>("kind");

    // A port nobody listens on: bind one, then let it go.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const int closedPort = probe.serverPort();
    probe.close();

    const SshTestServer& s = SshTestServer::shared();
    QTest::newRow("wrong password") << s.host() << int(s.port()) << QStringLiteral("not-the-password")
                                    << QStringLiteral("Autenticación fallida para %1@%2").arg(s.user(), s.host())
                                    << SshError::Kind::Authentication;
    QTest::newRow("port closed") << QStringLiteral("127.0.0.1") << closedPort << s.password()
                                 << QStringLiteral(
                                        "No se pudo conectar con 127.0.0.1:%1: el equipo rechazó la conexión; "
                                        "ningún servicio escucha en ese puerto")
                                        .arg(closedPort)
                                 << SshError::Kind::Network;
    QTest::newRow("name not found") << QStringLiteral("no-such-host.invalid") << 22 << s.password()
                                    << QStringLiteral("No se encontró el servidor no-such-host.invalid: ningún equipo "
                                                      "tiene ese nombre")
                                    << SshError::Kind::Network;
}

void TestSshConnection::connectionFailures()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    QFETCH(SshError::Kind, kind);

    SshConnectionParams p = params();
    p.host = host;
    p.port = static_cast<quint16>(port);
    p.password = password;
    SshConnection ssh(p);
    const QFuture<void> connected = ssh.connectToHost();
    // Requested right behind the connect, without waiting for it, so it has to inherit that
    // outcome. Only the listing is waited for, since it is the later of the two.
    const QFuture<SftpEntryList> listing = ssh.listDirectory(QStringLiteral("./"));
    QVERIFY(finishes(listing));
    const QString text = failureText(connected);
    // Only the start is compared, which leaves room for detail after the fixed part of the
    // message.
    QVERIFY2(text.startsWith(expected), qPrintable(text));
    QCOMPARE(failureOf(connected)->kind(), kind);
    // Operations queued behind a failed connect fail the same way.
    QCOMPARE(failureText(listing), text);
    QCOMPARE(failureOf(listing)->kind(), kind);
    // This bites in the wrong-password row, where the text must not repeat what was typed. The
    // other rows use the fixture's own password and pass through the second operand.
    QVERIFY(!text.contains(password) || password == server().password());
}

void TestSshConnection::failedConnectHoldsNoConnection()
{
    if (!server().canInspect()) {
        QSKIP("needs the local fixture to count server processes");
    }
    const int before = server().settledConnectionProcessCount();
    SshConnectionParams p = params();
    p.password = QStringLiteral("wrong");
    SshConnection ssh(p);
    // finishes() only waits for the future to end, and a failed one counts as ended. The object
    // then stays alive through the process count below, so what is checked is the failure's own
    // cleanup and not that of close() or the destructor.
    QVERIFY(finishes(ssh.connectToHost()));
    // Not closed yet, and still nothing open on the server's side.
    QTRY_VERIFY_WITH_TIMEOUT(server().connectionProcessCount() <= before, 20000);
    QVERIFY(finishes(ssh.close()));
}

void TestSshConnection::serverHangingUpIsToldInOurWords()
{
    // A server that greets, then closes its side in the middle of the handshake (reading all the
    // client sends, so the close is a clean end of stream, not a reset): libssh says "Socket
    // error: disconnected", the user reads why in Spanish.
    QTcpServer hangingUp;
    QVERIFY(hangingUp.listen(QHostAddress::LocalHost));
    QObject::connect(&hangingUp, &QTcpServer::newConnection, &hangingUp, [&hangingUp] {
        QTcpSocket* client = hangingUp.nextPendingConnection();
        QObject::connect(client, &QTcpSocket::readyRead, client, [client] { client->readAll(); });
        client->write("SSH-2.0-HangsUp\r\n");
        client->flush();
        ::shutdown(int(client->socketDescriptor()), SHUT_WR);
    });
    SshConnectionParams p = params();
    p.host = QStringLiteral("127.0.0.1");
    p.port = hangingUp.serverPort();
    SshConnection ssh(p);
    const QFuture<void> connected = ssh.connectToHost();
    QVERIFY(finishes(connected));
    QCOMPARE(failureText(connected), QStringLiteral("Falló la negociación SSH con 127.0.0.1:%1: el servidor cerró la "
                                                    "conexión")
                                         .arg(p.port));
    QCOMPARE(failureOf(connected)->kind(), SshError::Kind::Handshake);
}

void TestSshConnection::unknownHostKeyIsAskedThenRemembered()
{
    auto prompt = acceptingPrompt();
    {
        SshConnection ssh(params(prompt));
        QVERIFY(finishes(ssh.connectToHost()));
        QCOMPARE(failureText(ssh.connectToHost()), QString());
        QVERIFY(finishes(ssh.close()));
    }
    QCOMPARE(prompt->questions().size(), 1);
    const HostKeyInfo& asked = prompt->questions().first();
    QCOMPARE(asked.host, server().host());
    QCOMPARE(asked.port, server().port());
    QCOMPARE(asked.keyType, QStringLiteral("ssh-ed25519")); // first in our host-key order
    if (server().canInspect()) {
        QCOMPARE(asked.fingerprint, server().hostKeyFingerprint());
    }
    QVERIFY(asked.fingerprint.startsWith(QStringLiteral("SHA256:")));

    // Recorded in OpenSSH's format, in a file only its owner can read, in a folder only its
    // owner can enter.
    QFile file(m_knownHosts);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray recorded = file.readAll();
    QVERIFY2(
        recorded.startsWith(QStringLiteral("[%1]:%2 ssh-ed25519 ").arg(server().host()).arg(server().port()).toUtf8()),
        recorded.constData());
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(m_knownHosts).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    QCOMPARE(::stat(QFile::encodeName(QFileInfo(m_knownHosts).absolutePath()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0700u);

    // Known now: the second connection does not ask.
    SshConnection again(params(prompt));
    QVERIFY(finishes(again.connectToHost()));
    QCOMPARE(failureText(again.connectToHost()), QString());
    QCOMPARE(prompt->questions().size(), 1);
    QVERIFY(finishes(again.close()));
}

void TestSshConnection::refusedHostKeyEndsTheAttempt_data()
{
    QTest::addColumn<bool>("withPrompt");
    QTest::newRow("user refuses") << true;
    QTest::newRow("nobody to ask") << false;
}

void TestSshConnection::refusedHostKeyEndsTheAttempt()
{
    QFETCH(bool, withPrompt);
    auto prompt = std::make_shared<TestHostKeyPrompt>(TestHostKeyPrompt::Answer::Refuse);
    // Without a prompt the parameters hold a null pointer. The prompt object still exists but is
    // not connected to anything, so its question count has to stay 0.
    SshConnection ssh(params(withPrompt ? prompt : nullptr));
    const QFuture<void> connected = ssh.connectToHost();
    QVERIFY(finishes(connected));
    QCOMPARE(failureText(connected),
             QStringLiteral("No se aceptó la clave del servidor %1:%2").arg(server().host()).arg(server().port()));
    QCOMPARE(prompt->questions().size(), withPrompt ? 1 : 0);
    QFile file(m_knownHosts);
    // The open must succeed and the content must be empty: the attempt leaves a known_hosts file
    // behind, but a refused key is not written to it.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray());
    QVERIFY(finishes(ssh.close()));
}

void TestSshConnection::changedHostKeyIsRefused_data()
{
    QTest::addColumn<QString>("firstKeys");
    QTest::addColumn<QString>("laterKeys");
    QTest::addColumn<QString>("expected");
    QTest::newRow("same type, other key") << "ed25519"
                                          << "ed25519"
                                          << "ha cambiado (antes ssh-ed25519 SHA256:";
    QTest::newRow("other type") << "ed25519"
                                << "ecdsa"
                                << "otro tipo (antes ssh-ed25519 SHA256:";
}

void TestSshConnection::changedHostKeyIsRefused()
{
    QFETCH(QString, firstKeys);
    QFETCH(QString, laterKeys);
    QFETCH(QString, expected);
    if (!server().canInspect()) {
        QSKIP("needs root and the fixture script to restart a server with another key");
    }
    QString error;
    SshTestServer::Options options;
    options.keyTypes = firstKeys;
    // Stays set for both servers, so in the row where both key types are ed25519 the second server
    // still has a different key.
    options.freshKeys = true;
    auto first = SshTestServer::startPrivate(QStringLiteral("hostkey"), options, &error);
    QVERIFY2(first, qPrintable(error));
    const quint16 port = first->port();
    {
        // Lines the user wrote by hand come before the recorded key; the warning counts them.
        QVERIFY(QDir().mkpath(QFileInfo(m_knownHosts).absolutePath()));
        QFile file(m_knownHosts);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("# servers of the lab\n\n");
    }
    auto prompt = acceptingPrompt();
    SshConnectionParams p = paramsFor(*first, m_knownHosts, prompt);
    {
        SshConnection ssh(p);
        const QFuture<void> connected = ssh.connectToHost();
        QVERIFY(finishes(connected));
        QCOMPARE(failureText(connected), QString());
        QVERIFY(finishes(ssh.close()));
    }
    // The first server has to be gone before the second one can listen on the same port.
    first.reset();

    // Same address and port, another identity.
    options.keyTypes = laterKeys;
    // Recorded keys belong to a host and port together. On another port the second server would
    // simply be unknown, and the prompt would get a question instead of a warning.
    options.port = port;
    auto later = SshTestServer::startPrivate(QStringLiteral("hostkey"), options, &error);
    QVERIFY2(later, qPrintable(error));
    SshConnection ssh(p);
    const QFuture<void> connected = ssh.connectToHost();
    QVERIFY(finishes(connected));
    const QString text = failureText(connected);
    QVERIFY2(text.contains(expected), qPrintable(text));
    QCOMPARE(failureOf(connected)->kind(), SshError::Kind::HostKey);
    QCOMPARE(prompt->questions().size(), 1); // asked about the first key only, never about the change

    // The user is told both keys and which line of which file holds the old one.
    QCOMPARE(prompt->warnings().size(), 1);
    const HostKeyInfo& warning = prompt->warnings().constFirst();
    const HostKeyInfo& accepted = prompt->questions().constFirst();
    QCOMPARE(warning.previousKeyType, accepted.keyType);
    QCOMPARE(warning.previousFingerprint, accepted.fingerprint);
    QVERIFY(warning.fingerprint.startsWith(QStringLiteral("SHA256:")));
    QVERIFY(warning.fingerprint != accepted.fingerprint);
    QCOMPARE(warning.knownHostsPath, m_knownHosts);
    QCOMPARE(warning.knownHostsLine, 3);
    QVERIFY2(text.contains(QStringLiteral("ahora %1 %2").arg(warning.keyType, warning.fingerprint)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("borre la línea 3 de %1").arg(m_knownHosts)), qPrintable(text));
    QVERIFY(finishes(ssh.close()));
}

void TestSshConnection::keepAliveReachesTheServer()
{
    if (!server().canInspect()) {
        QSKIP("needs the server's log");
    }
    // The log is shared by all tests of the run, so only text written after this offset counts; a
    // keepalive from an earlier connection must not satisfy the wait.
    const qint64 offset = server().logSize();
    SshConnection ssh(params());
    QVERIFY(finishes(ssh.openShell(80, 24)));
    // Every 10 seconds once authenticated; sshd logs each global request at DEBUG1. The wait is
    // generous for a loaded machine: this proves the request goes out, not its timing.
    QVERIFY(QTest::qWaitFor(
        [&] { return server().logSince(offset).contains("rtype keepalive@openssh.com want_reply 1"); }, 30000));
    QVERIFY(finishes(ssh.close()));
}

void TestSshConnection::logsCarryNoPassword()
{
    // libssh at its most talkative, and every category of ours on.
    auto capture = std::make_unique<VerboseLogCapture>();
    SshConnection good(params());
    QVERIFY(finishes(good.listDirectory(QStringLiteral("./"))));
    QVERIFY(finishes(good.close()));
    SshConnectionParams wrong = params();
    wrong.password = QStringLiteral("Wrong-Secret-Pass-77");
    SshConnection bad(wrong);
    QVERIFY(finishes(bad.connectToHost()));
    QVERIFY(finishes(bad.close()));
    capture.reset();

    const QStringList& messages = VerboseLogCapture::lines();
    const QString all = messages.join(QLatin1Char('\n'));
    QVERIFY2(messages.size() > 50, "expected a verbose log to search");
    QVERIFY(all.contains(QStringLiteral("userauth"), Qt::CaseInsensitive));
    QVERIFY(!all.contains(server().password()));
    QVERIFY(!all.contains(QStringLiteral("Wrong-Secret-Pass-77")));
}

void TestSshConnection::teardownLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected"); // failure text of the pending connect, if any

    const QString cancelled = QStringLiteral("Operación cancelada");
    QTest::newRow("silent server, abort") << "silent server"
                                          << "abort" << cancelled;
    QTest::newRow("silent server, delete") << "silent server"
                                           << "delete" << cancelled;
    QTest::newRow("host key question open, abort") << "question"
                                                   << "abort" << cancelled;
    QTest::newRow("shell running, close") << "shell"
                                          << "close"
                                          << "";
    QTest::newRow("shell running, abort") << "shell"
                                          << "abort"
                                          << "";
    QTest::newRow("shell running, delete") << "shell"
                                           << "delete"
                                           << "";
    QTest::newRow("closed right after asking") << "listing"
                                               << "close and delete"
                                               << "";
}

void TestSshConnection::teardownLeavesNothingBehind()
{
    QFETCH(QString, stage);
    QFETCH(QString, how);
    QFETCH(QString, expected);

    // A server that accepts TCP and then says nothing: the key exchange waits forever.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    // Taken before the connection exists, as the number the server has to return to at the end.
    const int serverBefore = server().settledConnectionProcessCount();

    SshConnectionParams p = params();
    if (stage == QLatin1String("silent server")) {
        p.port = silent.serverPort();
    } else if (stage == QLatin1String("question")) {
        // This prompt leaves the question open, so the attempt is still waiting for an answer when
        // the teardown begins.
        p.hostKeyPrompt = std::make_shared<TestHostKeyPrompt>(TestHostKeyPrompt::Answer::Never);
    }
    // Held by a raw pointer because some rows delete the object while work is in progress, and the
    // futures have to finish without it.
    auto* ssh = new SshConnection(p);
    QSignalSpy shellClosed(ssh, &SshConnection::shellClosed);
    QFuture<void> pending = ssh->connectToHost();
    QFuture<SftpEntryList> listing;
    if (stage == QLatin1String("shell")) {
        QVERIFY(finishes(ssh->openShell(80, 24)));
    } else if (stage == QLatin1String("listing")) {
        listing = ssh->listDirectory(QStringLiteral("./"));
    } else {
        QTest::qWait(300); // well inside the key exchange or the question
        // Makes sure the teardown really meets a connect in progress; one that had already ended
        // would prove nothing about cancelling.
        QVERIFY(!pending.isFinished());
    }

    QFuture<void> closed;
    if (how == QLatin1String("abort")) {
        // close() is called after abort() as well, and its future must still finish.
        ssh->abort();
        closed = ssh->close();
    } else if (how == QLatin1String("close")) {
        closed = ssh->close();
    } else if (how == QLatin1String("close and delete")) {
        closed = ssh->close();
    }
    if (how.contains(QLatin1String("delete"))) {
        delete ssh;
        // The rows that delete here leave a null pointer, which makes the common delete at the end
        // harmless for them.
        ssh = nullptr;
    }
    // In the delete rows the object no longer exists here, so the future must be finished by what
    // outlives it. Five seconds is the bound for a cancel to take effect; the silent server would
    // otherwise keep the connect waiting.
    QVERIFY(finishes(pending, 5000));
    QCOMPARE(failureText(pending), expected);
    if (!expected.isEmpty()) {
        QCOMPARE(failureOf(pending)->kind(), SshError::Kind::Cancelled);
    }
    if (stage == QLatin1String("listing")) {
        // The one-shot pattern: the operation completes although its handle is gone.
        QVERIFY(finishes(listing));
        QCOMPARE(failureText(listing), QString());
        QVERIFY(!listing.result().isEmpty());
    }
    if (closed.isValid()) {
        QVERIFY(finishes(closed, 5000));
    }
    QCOMPARE(shellClosed.count(), 0); // our own close is no remote end
    delete ssh;
    if (server().canInspect()) {
        QTRY_VERIFY_WITH_TIMEOUT(server().connectionProcessCount() <= serverBefore, 20000);
    }
    // cleanup() checks threads and descriptors.
}

void TestSshConnection::operationsAfterCloseFail()
{
    SshConnection ssh(params());
    QVERIFY(finishes(ssh.connectToHost()));
    const QFuture<void> closed = ssh.close();
    // Asked while the close may still be running: the refusal starts with the call to close(), not
    // with its completion. No event loop runs between this call and the isFinished() check.
    const QFuture<SftpEntryList> late = ssh.listDirectory(QStringLiteral("./"));
    QVERIFY(late.isFinished()); // at once, without a round trip
    QCOMPARE(failureText(late), QStringLiteral("La conexión SSH está cerrada"));
    QCOMPARE(failureOf(late)->kind(), SshError::Kind::Closed);
    QVERIFY(finishes(closed));
    QVERIFY(ssh.isClosing());
}

// Gives the tests a QCoreApplication, so there is an event loop for signals and futures but no
// need for a display. The moc output is included afterwards because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSshConnection)
#include "tst_ssh_connection.moc"
