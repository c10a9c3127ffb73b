// The file browser and a copy between servers signing in with a key, against an sshd of the
// test's own that takes nothing but the test's key: the browser's own connections list with it,
// the copy's destination is reached with it, and without it both are refused. The copies land in
// the home of an account of this test's own, so no other test's folders are touched.

#include "platform/ssh/SshConnection.h"
#include "providers/SessionManager.h"
#include "providers/SftpBrowser.h"
#include "providers/SftpTransfers.h"
#include "providers/TerminalProvider.h"
#include "services/NotificationsService.h"

#include "SftpTestSupport.h"
#include "SshTestServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace SftpTestSupport;

class TestSftpKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void browserListsWithTheKey_data();
    void browserListsWithTheKey();
    void copyReachesAKeyOnlyDestination_data();
    void copyReachesAKeyOnlyDestination();

private:
    SshAuthConfig keyOnly() const
    {
        SshAuthConfig auth;
        auth.publicKey = true;
        auth.password = false;
        auth.useAgent = false;
        auth.keyFile = m_dir.filePath(QStringLiteral("id_ed25519"));
        return auth;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SshTestServer> m_keyServer;
    NoticeRecorder m_notices;
};

void TestSftpKeys::initTestCase()
{
    if (!SshTestServer::shared().canInspect())
        QSKIP("needs root and the fixture script to start a server of its own");
    QVERIFY(m_dir.isValid());
    // sshd reads authorized_keys as the test user: the folder lets it in, the private key stays 0600.
    const QString key = m_dir.filePath(QStringLiteral("id_ed25519"));
    QCOMPARE(QProcess::execute(QStringLiteral("ssh-keygen"),
                               {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                QStringLiteral("-N"), QString(), QStringLiteral("-f"), key}),
             0);
    const QString authorized = SshTestServer::authorizeIn(m_dir.path(), key + QStringLiteral(".pub"));
    QVERIFY(!authorized.isEmpty());
    const SshTestServer::Options options = SshTestServer::keyOnly(authorized);
    // The server's second account is this test's own (the fixture script makes it when missing).
    const QByteArray sharedUser2 = qgetenv("SSH_TEST_USER2");
    qputenv("SSH_TEST_USER2", "sshdesk_keys_copy");
    QString problem;
    m_keyServer = SshTestServer::startPrivate(QStringLiteral("sftp-keys"), options, &problem);
    if (sharedUser2.isEmpty())
        qunsetenv("SSH_TEST_USER2");
    else
        qputenv("SSH_TEST_USER2", sharedUser2);
    QVERIFY2(m_keyServer, qPrintable(problem));
    QCOMPARE(m_keyServer->user2(), QStringLiteral("sshdesk_keys_copy"));

    SshConnectionParams defaults;
    defaults.knownHostsPath = m_dir.filePath(QStringLiteral("known_hosts"));
    defaults.hostKeyPrompt = std::make_shared<AcceptingHostKeyPrompt>();
    SessionManager::setSshDefaults(defaults);
    NotificationsService::setMessengerKey(&m_notices);
}

void TestSftpKeys::init()
{
    m_notices.notices.clear();
}

void TestSftpKeys::cleanupTestCase()
{
    NotificationsService::setMessengerKey(nullptr);
    QVERIFY(QTest::qWaitFor([] { return SshConnection::activeWorkerCount() == 0; }, 20000));
    m_keyServer.reset();
}

void TestSftpKeys::browserListsWithTheKey_data()
{
    QTest::addColumn<bool>("withKey");
    QTest::newRow("with the key") << true;
    QTest::newRow("with the password alone") << false;
}

void TestSftpKeys::browserListsWithTheKey()
{
    QFETCH(bool, withKey);
    int exits = 0;
    SftpBrowser browser(m_keyServer->host(), m_keyServer->port(), m_keyServer->user(), m_keyServer->password(), nullptr,
                        withKey ? keyOnly() : SshAuthConfig{});
    connect(&browser, &SftpBrowser::exitRequested, &browser, [&exits] { ++exits; });
    // Two listings: each opens a connection of its own, and each signs in the same way.
    for (const QString& folder : {QStringLiteral("/etc"), QStringLiteral("/")}) {
        browser.initSFTP(folder);
        QVERIFY(settle(browser));
        QCOMPARE(browser.loaded(), withKey);
        if (withKey) {
            QCOMPARE(browser.currentPath(), std::optional<QString>(folder));
            QVERIFY(namesOf(browser.files())
                        .contains(folder == QLatin1String("/") ? QStringLiteral("etc") : QStringLiteral("os-release")));
        }
    }
    QCOMPARE(exits, withKey ? 0 : 2);
    QCOMPARE(m_notices.notices.isEmpty(), withKey);
}

void TestSftpKeys::copyReachesAKeyOnlyDestination_data()
{
    QTest::addColumn<bool>("withKey");
    QTest::newRow("destination with the key") << true;
    QTest::newRow("destination with the password alone") << false;
}

void TestSftpKeys::copyReachesAKeyOnlyDestination()
{
    QFETCH(bool, withKey);
    // From the fixture's server (the password, as ever) to the key-only one, as the test's account.
    const SshTestServer& source = SshTestServer::shared();
    const QString copy = SshTestServer::homeOf(m_keyServer->user2()) + QStringLiteral("/quelvarDownload/os-release");
    QFile::remove(copy);
    SftpBrowser browser(source.host(), source.port(), source.user(), source.password());
    browser.initSFTP(QStringLiteral("/etc"));
    QVERIFY(settle(browser));
    QVERIFY(browser.loaded());
    m_notices.notices.clear();

    browser.transfers()->transferFileBetweenServers(QStringLiteral("/etc/os-release"), m_keyServer->host(),
                                                    m_keyServer->user2(), m_keyServer->password2(), m_keyServer->port(),
                                                    withKey ? keyOnly() : SshAuthConfig{});
    QVERIFY(settle(browser));
    QCOMPARE(m_notices.notices.size(), 1);
    if (withKey) {
        QCOMPARE(m_notices.texts(), QStringList{QStringLiteral("Archivo transferido con éxito")});
        QCOMPARE(readFile(copy), readFile(QStringLiteral("/etc/os-release")));
    } else {
        QVERIFY2(
            m_notices.texts().first().startsWith(QStringLiteral("Error al subir el archivo al servidor destino: ")),
            qPrintable(m_notices.texts().first()));
        QVERIFY(!QFile::exists(copy));
    }
    QFile::remove(copy);
}

QTEST_GUILESS_MAIN(TestSftpKeys)
#include "tst_sftp_keys.moc"
