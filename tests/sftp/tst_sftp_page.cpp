// The file page's arrangement at the width breakpoints, and a pane's way from host list to
// browser and back, against the real sshd.

#include "models/Conexiones.h"
#include "platform/ssh/SshConnection.h"
#include "providers/AuthProvider.h"
#include "providers/SessionManager.h"
#include "providers/sshConexionProvider.h"
#include "providers/TerminalProvider.h"
#include "services/NotificationsService.h"
#include "ui/pages/IconsView.h"
#include "ui/pages/SftpView.h"
#include "ui/pages/VisorHostView.h"

#include "SftpTestSupport.h"
#include "SshTestServer.h"

#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace SftpTestSupport;

// Checks the file page at two levels: IconsView is resized around its breakpoints to see how many
// panes, which margin and whether a title it shows, and one VisorHostView is walked from its host
// list into a browser and back. The layout tests need no server, and first wait for the page to
// react to the new width. The host test is skipped when the shared sshd is unusable. It installs
// the SSH defaults and the notice recorder before it makes its pane, because the connection needs
// the first and the outcome of the wrong password is read from the second.
class TestSftpPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panesFollowTheWidth_data();
    void panesFollowTheWidth();
    void crossingTheBreakpoints();
    void paneChoosesAHostAndComesBack();

private:
    sshConexionProvider m_catalogue;
    SessionManager m_sessions;
    AuthProvider m_auth; // signed out: the page only draws
};

// Both limits are tested from either side: 700 still gives one pane and 701 gives two, 1300 keeps
// the margin at 0 and 1301 brings IconsView::wideMargin. A comparison that is off by one fails a
// row.
void TestSftpPage::panesFollowTheWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("panes");
    QTest::addColumn<int>("margin");
    QTest::newRow("narrow") << 500 << 1 << 0;
    QTest::newRow("700") << 700 << 1 << 0;
    QTest::newRow("701") << 701 << 2 << 0;
    QTest::newRow("1300") << 1300 << 2 << 0;
    QTest::newRow("1301") << 1301 << 2 << IconsView::wideMargin;
}

void TestSftpPage::panesFollowTheWidth()
{
    QFETCH(int, width);
    QFETCH(int, panes);
    QFETCH(int, margin);
    IconsView page(m_sessions, m_catalogue, m_auth);
    page.resize(width, 600);
    page.show();
    QTRY_COMPARE(int(page.panes().size()), panes);
    QCOMPARE(page.pageMargin(), margin);
    auto* title = page.findChild<QLabel*>(QStringLiteral("sftpViewTitle"));
    // The title belongs to the two-pane layout, so it must show from 701 on. At 500 and 700 a
    // missing label and a hidden one are equally good.
    QCOMPARE(title != nullptr && title->isVisibleTo(&page), panes == 2);
    if (title)
        QCOMPARE(title->text(), QStringLiteral("SFTP View"));
}

void TestSftpPage::crossingTheBreakpoints()
{
    IconsView page(m_sessions, m_catalogue, m_auth);
    page.resize(1200, 600);
    page.show();
    QTRY_COMPARE(int(page.panes().size()), 2);
    // Kept to compare addresses only, since the widgets may be gone once the page drops to one
    // pane.
    const QList<VisorHostView*> before = page.panes();
    page.resize(1400, 600);
    QTRY_COMPARE(page.pageMargin(), IconsView::wideMargin);
    QCOMPARE(page.panes(), before); // the same panes, only spaced differently
    page.resize(800, 600);
    QTRY_COMPARE(page.pageMargin(), 0);
    QCOMPARE(page.panes(), before);
    page.resize(600, 600);
    QTRY_COMPARE(int(page.panes().size()), 1);
    QVERIFY(!before.contains(page.panes().first())); // built anew
    QVERIFY(!page.panes().first()->showBrowser());
}

void TestSftpPage::paneChoosesAHostAndComesBack()
{
    const SshTestServer& server = SshTestServer::shared();
    if (!server.isUsable())
        QSKIP(qPrintable(server.problem()));
    QTemporaryDir dir;
    SshConnectionParams defaults;
    defaults.knownHostsPath = dir.filePath(QStringLiteral("known_hosts"));
    defaults.hostKeyPrompt = std::make_shared<AcceptingHostKeyPrompt>();
    SessionManager::setSshDefaults(defaults);
    NoticeRecorder notices;
    NotificationsService::setMessengerKey(&notices);

    VisorHostView pane(m_sessions, m_catalogue, m_auth);
    Conexiones host;
    host._id = QStringLiteral("h1");
    host.owner = QStringLiteral("o1");
    host.direccionip = server.host();
    host.port = server.port();
    host.usuario = server.user();
    host.password = server.password();
    pane.chooseHost(host);
    // The browser takes the list's place at once, before the server has answered; loaded() tells
    // later that the listing came.
    QVERIFY(pane.showBrowser());
    QVERIFY(m_sessions.openHostIds().contains(QStringLiteral("h1")));
    QVERIFY(m_sessions.terminals().contains(QStringLiteral("h1")));
    // A guarded pointer, because the test goes on to watch the browser being deleted.
    QPointer<SftpView> browser = pane.browser();
    QVERIFY(browser);
    QTRY_VERIFY_WITH_TIMEOUT(browser->loaded(), 30000);
    QCOMPARE(browser->currentPath(), QStringLiteral("./"));

    browser->toolbarButton(5)->click(); // "Salir"
    QVERIFY(!pane.showBrowser());
    QTRY_VERIFY(!browser); // discarded once its call is over

    // A wrong password: one notice, back to the list.
    host.password = QStringLiteral("wrong");
    pane.chooseHost(host);
    QTRY_VERIFY_WITH_TIMEOUT(!pane.showBrowser(), 30000);
    QCOMPARE(notices.texts(), QStringList{QStringLiteral("Error al conectar con el servidor")});
    // The recorder is local to this test, so it is unregistered before it goes out of scope.
    NotificationsService::setMessengerKey(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(SshConnection::activeWorkerCount(), 0, 20000);
}

QTEST_MAIN(TestSftpPage)
#include "tst_sftp_page.moc"
