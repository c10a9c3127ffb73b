// A host reached through a jump host: two sshd of the test's own on loopback, the target reached
// only over the hop's direct-tcpip channel (the hop's log shows the request).

#include "platform/ssh/SshConnection.h"

#include "SshTestSupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace SshTestSupport;

class TestSshJump : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void terminalThroughOneJump();
    void changedHopKeyIsRefusedAndNamed();

private:
    SshConnectionParams throughHop(const QString& knownHosts, std::shared_ptr<HostKeyPrompt> prompt) const;

    std::unique_ptr<SshTestServer> m_hop;
    std::unique_ptr<SshTestServer> m_target;
    int m_baseThreads = 0;
    int m_baseDescriptors = 0;
};

void TestSshJump::initTestCase()
{
    QString error;
    m_hop = SshTestServer::startPrivate(QStringLiteral("jump-hop"), {}, &error);
    QVERIFY2(m_hop, qPrintable(error));
    m_target = SshTestServer::startPrivate(QStringLiteral("jump-target"), {}, &error);
    QVERIFY2(m_target, qPrintable(error));
    QVERIFY(m_hop->hostKeyFingerprint() != m_target->hostKeyFingerprint());
}

void TestSshJump::init()
{
    QTRY_COMPARE_WITH_TIMEOUT(SshConnection::activeWorkerCount(), 0, 15000);
    m_baseThreads = threadCount();
    m_baseDescriptors = openDescriptorCount();
}

void TestSshJump::cleanup()
{
    // A connection through a hop, made or failed, leaves no relay thread, socket or pair behind.
    QTRY_COMPARE_WITH_TIMEOUT(SshConnection::activeWorkerCount(), 0, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(threadCount(), m_baseThreads, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(openDescriptorCount(), m_baseDescriptors, 15000);
}

SshConnectionParams TestSshJump::throughHop(const QString& knownHosts, std::shared_ptr<HostKeyPrompt> prompt) const
{
    SshConnectionParams params = paramsFor(*m_target, knownHosts, prompt);
    params.jumps.push_back(paramsFor(*m_hop, knownHosts, prompt));
    return params;
}

void TestSshJump::terminalThroughOneJump()
{
    QTemporaryDir dir;
    const auto prompt = acceptingPrompt();
    const qint64 hopLogStart = m_hop->logSize();
    SshConnection ssh(throughHop(dir.filePath(QStringLiteral("known_hosts")), prompt));
    QByteArray output;
    QObject::connect(&ssh, &SshConnection::shellOutput, &ssh, [&](const QByteArray& chunk) { output.append(chunk); });
    QVERIFY(finishes(ssh.openShell(80, 24)));
    ssh.writeToShell("echo through-$((40+2))\n");
    QVERIFY2(QTest::qWaitFor([&] { return output.contains("through-42"); }, 15000), output.constData());

    // One question per machine, the hop's first, each naming its own machine and key.
    QCOMPARE(prompt->questions().size(), 2);
    QCOMPARE(prompt->questions().at(0).port, m_hop->port());
    QCOMPARE(prompt->questions().at(0).fingerprint, m_hop->hostKeyFingerprint());
    QCOMPARE(prompt->questions().at(1).port, m_target->port());
    QCOMPARE(prompt->questions().at(1).fingerprint, m_target->hostKeyFingerprint());
    const QByteArray hopLog = m_hop->logSince(hopLogStart);
    QVERIFY2(hopLog.contains(QStringLiteral("target 127.0.0.1 port %1").arg(m_target->port()).toUtf8()),
             hopLog.right(3000).constData());
}

void TestSshJump::changedHopKeyIsRefusedAndNamed()
{
    // The hop's entry holds another machine's key, as after a reinstall or an attack.
    QTemporaryDir dir;
    const QString knownHosts = dir.filePath(QStringLiteral("known_hosts"));
    QFile targetKey(m_target->folder() + QStringLiteral("/keys/ssh_host_ed25519_key.pub"));
    QVERIFY(targetKey.open(QIODevice::ReadOnly));
    const QList<QByteArray> fields = targetKey.readAll().split(' ');
    QFile file(knownHosts);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[127.0.0.1]:%1 ").arg(m_hop->port()).toUtf8() + fields.at(0) + ' ' + fields.at(1) +
               '\n');
    file.close();

    const auto prompt = acceptingPrompt();
    const qint64 targetLogStart = m_target->logSize();
    SshConnection ssh(throughHop(knownHosts, prompt));
    const auto opened = ssh.openShell(80, 24);
    QVERIFY(finishes(opened));
    const auto failure = failureOf(opened);
    QVERIFY(failure);
    QCOMPARE(failure->kind(), SshError::Kind::HostKey);
    QVERIFY2(failure->text().startsWith(QStringLiteral("Salto 1 (127.0.0.1:%1): ").arg(m_hop->port())),
             qPrintable(failure->text()));
    QVERIFY2(failure->text().contains(m_hop->hostKeyFingerprint()), qPrintable(failure->text()));
    QCOMPARE(prompt->warnings().size(), 1);
    QVERIFY(prompt->questions().isEmpty());
    // Nothing went on to the target.
    QVERIFY(!m_target->logSince(targetLogStart).contains("Connection from"));
}

QTEST_MAIN(TestSshJump)
#include "tst_ssh_jump.moc"
