// Choosing a host on the file page with a double click on its card, as a user does: the
// catalogue's announcement redraws the cards (the clicked one goes away while its click is
// handled), the browser opens the host that was clicked, and no terminal connection starts.
// Real backend for the saved hosts, real sshd for the browsing.

#include "platform/ssh/SshConnection.h"
#include "providers/AuthProvider.h"
#include "providers/SessionManager.h"
#include "providers/sshConexionProvider.h"
#include "providers/TerminalProvider.h"
#include "services/NotificationsService.h"
#include "ui/pages/SftpView.h"
#include "ui/pages/VisorHostView.h"
#include "ui/widgets/cards/HostCard.h"

#include "HostsBackend.h"
#include "SftpTestSupport.h"
#include "SshTestServer.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace SftpTestSupport;

class TestSftpPick : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void doubleClickOpensTheClickedHost_data();
    void doubleClickOpensTheClickedHost();

private:
    const SshTestServer& server() const { return SshTestServer::shared(); }

    HostsBackend m_backend;
    QTemporaryDir m_dir;
    NoticeRecorder m_notices;
    QStringList m_ids; // in the catalogue's order: an unreachable host, then the real one
};

void TestSftpPick::initTestCase()
{
    if (!server().isUsable())
        QSKIP(qPrintable(server().problem()));
    QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    QVERIFY(m_dir.isValid());
    SshConnectionParams defaults;
    defaults.knownHostsPath = m_dir.filePath(QStringLiteral("known_hosts"));
    defaults.hostKeyPrompt = std::make_shared<AcceptingHostKeyPrompt>();
    SessionManager::setSshDefaults(defaults);
    NotificationsService::setMessengerKey(&m_notices);

    sshConexionProvider catalogue;
    // Same address, different ports: only the second one answers.
    QVERIFY(HostsBackend::waitFor(catalogue.postConexion(QStringLiteral("Sin servidor"), server().user(),
                                                         m_backend.userId(), server().host(), 1, server().password(),
                                                         QStringLiteral("assets/icons/server.svg"))));
    QVERIFY(HostsBackend::waitFor(catalogue.postConexion(
        QStringLiteral("Servidor de prueba"), server().user(), m_backend.userId(), server().host(), server().port(),
        server().password(), QStringLiteral("assets/icons/ubuntu.svg"))));
    QVERIFY(HostsBackend::waitFor(catalogue.getconexionesHost(m_backend.userId())));
    for (const Conexiones& host : catalogue.conexiones())
        m_ids << host._id;
    QCOMPARE(m_ids.size(), 2);
}

void TestSftpPick::cleanupTestCase()
{
    NotificationsService::setMessengerKey(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(SshConnection::activeWorkerCount(), 0, 20000);
}

void TestSftpPick::doubleClickOpensTheClickedHost_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("first card, nothing listens") << 0 << false;
    QTest::newRow("second card, the test server") << 1 << true;
}

void TestSftpPick::doubleClickOpensTheClickedHost()
{
    QFETCH(int, card);
    QFETCH(bool, reachable);
    m_notices.notices.clear();
    sshConexionProvider catalogue;
    SessionManager sessions;
    VisorHostView pane(sessions, catalogue, m_backend.auth());
    pane.resize(500, 600);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QVERIFY(HostsBackend::waitUntil([&] { return pane.cards().size() == 2; }));

    QPointer<HostCard> clicked = pane.cards().at(card);
    QCOMPARE(clicked->host()._id, m_ids.at(card));
    QTest::mouseDClick(clicked, Qt::LeftButton, {}, clicked->rect().center());

    // The choice went into the session manager's bookkeeping, for the clicked host only.
    QCOMPARE(sessions.openHostIds(), QStringList{m_ids.at(card)});
    QCOMPARE(sessions.terminals().keys(), QStringList{m_ids.at(card)});
    const TerminalProviderRef session = sessions.terminal(m_ids.at(card));
    QVERIFY(session);
    QVERIFY(!session->isConnecting());
    QVERIFY(!session->client());

    if (reachable) {
        QVERIFY(pane.showBrowser());
        QPointer<SftpView> browser = pane.browser();
        QVERIFY(browser);
        // Only the clicked host answers: a listing proves the browser went there.
        QVERIFY(HostsBackend::waitUntil([&] { return browser && browser->loaded(); }, 30000));
        QCOMPARE(browser->currentPath(), QStringLiteral("./"));
        QCOMPARE(m_notices.texts(), QStringList());
    } else {
        QVERIFY(HostsBackend::waitUntil([&] { return !pane.showBrowser(); }, 30000));
        QCOMPARE(m_notices.texts(), QStringList{QStringLiteral("Error al conectar con el servidor")});
    }
    // Picking a host to browse never starts its terminal.
    QVERIFY(!session->isConnecting());
    QVERIFY(!session->isConnected());
    QVERIFY(!session->client());
    // The clicked card went with the redraw, once its click was over.
    QVERIFY(HostsBackend::waitUntil([&] { return clicked.isNull(); }));
}

QTEST_MAIN(TestSftpPick)
#include "tst_sftp_pick.moc"
