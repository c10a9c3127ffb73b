// The frame of a signed-in user against the real reference backend: routes that follow the
// status, the dashboard layout at its width edge, the side menu's entries per role, its
// highlight and its drawer, and sign-out from it.

#include "AccountsHarness.h"
#include "BackendProcess.h"

#include "api/restApi.h"
#include "platform/navigator/PageNavigator.h"
#include "providers/AppState.h"
#include "services/LocalStorage.h"
#include "services/NavigationService.h"
#include "ui/layouts/dashboard/DashboardLayout.h"
#include "ui/layouts/dashboard/DrawerPanel.h"
#include "ui/layouts/dashboard/Navbar.h"
#include "ui/layouts/dashboard/Sidebar.h"
#include "ui/MyApp.h"
#include "ui/pages/LoginView.h"
#include "ui/router/RouteHost.h"
#include "ui/theme/Fonts.h"
#include "ui/widgets/MenuItem.h"

#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <memory>

class ShellTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void routesFollowTheStatus();
    void menuEntriesPerRole_data();
    void menuEntriesPerRole();
    void highlightFollowsTheRecordedPage();
    void dashboardFrameAtItsEdge();
    void signOutFromTheMenu();

private:
    // A fresh window on the stored state, as the program starts; waits for the token check.
    void startApp(int width = 1000);
    // A new account, signed in through the state object; returns its "_id".
    QString registerAccount(const QString& email);
    QStringList menuTexts() const;
    MenuItem* menuItem(const QString& text) const;
    // False also while no such entry is shown.
    bool isActive(const QString& text) const { return menuItem(text) && menuItem(text)->isActive(); }
    DashboardLayout* dashboard() const { return qobject_cast<DashboardLayout*>(m_app->currentLayout()); }

    BackendProcess m_backend;
    AccountsHarness m_harness;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<MyApp> m_app;
    int m_accounts = 0;
};

void ShellTest::initTestCase()
{
    Fonts::loadAll();
    QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    QString error;
    QVERIFY2(m_harness.prepare(m_backend.baseUrl(), &error), qPrintable(error));
}

void ShellTest::cleanup()
{
    m_app.reset();
    m_state.reset();
    LocalStorage::prefs().remove(QStringLiteral("token"));
}

void ShellTest::startApp(int width)
{
    m_app.reset();
    m_state.reset();
    // As the program starts: the store read back from disk and the secret store, the backend
    // client configured with the stored token.
    QString error;
    QVERIFY2(m_harness.restart(&error), qPrintable(error));
    m_state = std::make_unique<AppState>();
    m_app = std::make_unique<MyApp>(*m_state);
    m_app->resize(width, 800);
    m_app->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
    QTRY_VERIFY_WITH_TIMEOUT(m_state->authProvider().authStatus() != AuthStatus::checking, 10000);
    QTRY_VERIFY(layoutName(*m_app) != QLatin1String("SplashLayout"));
    m_app->navigator()->finishTransitions();
}

QString ShellTest::registerAccount(const QString& email)
{
    AuthProvider& auth = m_state->authProvider();
    auth.registerUser(email, QStringLiteral("Secreto#2024"),
                      QStringLiteral("Usuario ") + QString::number(++m_accounts));
    if (!QTest::qWaitFor([&] { return auth.authStatus() == AuthStatus::authenticated; }, 10000))
        return {};
    m_app->navigator()->finishTransitions();
    return auth.user()->_id;
}

QStringList ShellTest::menuTexts() const
{
    QStringList texts;
    const QWidget* box = dashboard()->sidebar()->findChild<QWidget*>(QStringLiteral("menuEntries"));
    for (const MenuItem* item : box->findChildren<MenuItem*>())
        texts << item->text();
    return texts;
}

MenuItem* ShellTest::menuItem(const QString& text) const
{
    for (MenuItem* item : dashboard()->sidebar()->findChildren<MenuItem*>()) {
        if (item->text() == text && item->isVisible())
            return item;
    }
    return nullptr;
}

void ShellTest::routesFollowTheStatus()
{
    startApp();
    QCOMPARE(layoutName(*m_app), QStringLiteral("AuthLayout"));
    QVERIFY(!registerAccount(QStringLiteral("rutas@example.com")).isEmpty());
    PageNavigator* navigator = m_app->navigator();
    QCOMPARE(layoutName(*m_app), QStringLiteral("DashboardLayout"));
    QCOMPARE(navigator->paths(), QStringList{QStringLiteral("/dashboard")});
    QCOMPARE(shownPageName(*m_app), QStringLiteral("DashboardView"));

    // The sign-in pages turn a signed-in user to the hosts page; verification shows nothing.
    NavigationService::navigateTo(QStringLiteral("/auth/login"));
    QCOMPARE(shownPageName(*m_app), QStringLiteral("DashboardView"));
    NavigationService::navigateTo(QStringLiteral("/auth/register"));
    QCOMPARE(shownPageName(*m_app), QStringLiteral("DashboardView"));
    NavigationService::navigateTo(QStringLiteral("/auth/verification"));
    QCOMPARE(shownPage(*m_app), nullptr);
    QCOMPARE(layoutName(*m_app), QStringLiteral("DashboardLayout"));

    // The host route hands its two parameters to the page; the menu records the pattern.
    NavigationService::replaceTo(QStringLiteral("/dashboard/host/h42/owner/o7"));
    navigator->finishTransitions();
    auto* host = qobject_cast<RouteHost*>(navigator->currentPage());
    QCOMPARE(host->pageName(), QStringLiteral("HostPersonalView/h42/o7"));
    QCOMPARE(m_state->sideMenuProvider().currentPage(), QStringLiteral("/dashboard/host/:hostid/owner/:ownerid"));

    // Every page of the stack follows the status at once when the user signs out, also those
    // below the top one.
    NavigationService::navigateTo(QStringLiteral("/dashboard/icons"));
    navigator->finishTransitions();
    QCOMPARE(shownPageName(*m_app), QStringLiteral("IconsView"));
    const std::optional<Usuario> user = m_state->authProvider().user();
    m_state->authProvider().logout();
    QCOMPARE(navigator->currentPath(), QStringLiteral("/auth/login"));
    QCOMPARE(layoutName(*m_app), QStringLiteral("AuthLayout"));
    QCOMPARE(navigator->paths(), QStringList({"/dashboard", "/auth/login", "/auth/register",
                                              "/dashboard/host/h42/owner/o7", "/auth/login"}));
    for (int i = 0; i < navigator->depth(); ++i) {
        auto* entry = qobject_cast<RouteHost*>(navigator->pageAt(i));
        const QString path = navigator->paths().at(i);
        const QString expected =
            path == QStringLiteral("/auth/register") ? QStringLiteral("RegisterView") : QStringLiteral("LoginView");
        QVERIFY2(entry->page() && entry->pageName() == expected, qPrintable(path));
    }
    // Sign-out keeps the user record and forgets only the token.
    QVERIFY(m_state->authProvider().user() == user);
    QVERIFY(!LocalStorage::prefs().containsKey(QStringLiteral("token")));
}

void ShellTest::menuEntriesPerRole_data()
{
    QTest::addColumn<QString>("rol");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("roleLabel");

    const QStringList user{"Hosts", "SFTP", "Cerrar sesión"};
    const QStringList developer{"Hosts", "SFTP", "Usuarios", "Cerrar sesión"};
    QTest::newRow("no role yet") << "" << user << "null";
    QTest::newRow("USER_ROLE") << "USER_ROLE" << user << "Usuario";
    QTest::newRow("DEV_ROLE") << "DEV_ROLE" << developer << "Developer";
}

void ShellTest::menuEntriesPerRole()
{
    QFETCH(QString, rol);
    QFETCH(QStringList, entries);
    QFETCH(QString, roleLabel);

    const QString email = QStringLiteral("rol%1@example.com").arg(++m_accounts);
    startApp();
    const QString id = registerAccount(email);
    QVERIFY(!id.isEmpty());
    if (rol == QStringLiteral("DEV_ROLE")) {
        QVERIFY(m_backend.grantDev(email));
    } else if (rol == QStringLiteral("USER_ROLE")) {
        // A developer gives the role, as the users page would. The account's own session is kept
        // for the next start: a sign-out would end it at the backend, so the developer's account
        // is registered from inside it.
        const QString token = LocalStorage::prefs().getString(QStringLiteral("token")).value();
        const QString devEmail = QStringLiteral("admin%1@example.com").arg(m_accounts);
        m_state->authProvider().registerUser(devEmail, QStringLiteral("Secreto#2024"), QStringLiteral("Admin"));
        QTRY_VERIFY(m_state->authProvider().user()->correo == devEmail);
        QVERIFY(m_backend.grantDev(devEmail));
        bool done = false;
        restApi::put(QStringLiteral("/usuarios/pri/") + id, QJsonObject{{QStringLiteral("rol"), rol}})
            .then([&](const QJsonValue&) { done = true; });
        QTRY_VERIFY(done);
        LocalStorage::prefs().setString(QStringLiteral("token"), token);
    }
    // The next start signs in with the stored token and reads the role afresh.
    startApp();
    QCOMPARE(m_state->authProvider().authStatus(), AuthStatus::authenticated);
    QCOMPARE(m_state->authProvider().user()->correo, email);
    QCOMPARE(m_state->authProvider().user()->rol, rol);
    QCOMPARE(menuTexts(), entries);
    const QWidget* row = dashboard()->sidebar()->findChild<QWidget*>(QStringLiteral("userRow"));
    QCOMPARE(row->findChild<QLabel*>(QStringLiteral("userRole"))->text(), roleLabel);
    QCOMPARE(row->findChild<QLabel*>(QStringLiteral("userName"))->text(), m_state->authProvider().user()->nombre);
}

void ShellTest::highlightFollowsTheRecordedPage()
{
    startApp();
    QVERIFY(!registerAccount(QStringLiteral("resaltado@example.com")).isEmpty());
    QTRY_VERIFY(menuItem(QStringLiteral("Hosts")) && menuItem(QStringLiteral("Hosts"))->isActive());
    QVERIFY(!menuItem(QStringLiteral("SFTP"))->isActive());
    QCOMPARE(menuItem(QStringLiteral("Hosts"))->backgroundColor(), QColor(Qt::white));
    QCOMPARE(menuItem(QStringLiteral("Hosts"))->foregroundColor(), QColor(0x0A, 0x7D, 0xF3));
    QCOMPARE(menuItem(QStringLiteral("SFTP"))->foregroundColor(), QColor(Qt::white));

    // Choosing "SFTP" replaces the page at once; the highlight follows a moment later.
    QTest::mouseClick(menuItem(QStringLiteral("SFTP")), Qt::LeftButton);
    QCOMPARE(m_app->navigator()->paths(), QStringList{QStringLiteral("/dashboard/icons")});
    QVERIFY(menuItem(QStringLiteral("Hosts"))->isActive());
    QTRY_VERIFY(isActive(QStringLiteral("SFTP")));
    QVERIFY(menuItem(QStringLiteral("Hosts")) && !isActive(QStringLiteral("Hosts")));

    // The highlighted entry leads nowhere.
    m_app->navigator()->finishTransitions();
    QWidget* before = m_app->navigator()->currentPage();
    QTest::mouseClick(menuItem(QStringLiteral("SFTP")), Qt::LeftButton);
    QTest::qWait(150);
    QCOMPARE(m_app->navigator()->currentPage(), before);

    // Pages without an entry leave none highlighted.
    NavigationService::replaceTo(QStringLiteral("/dashboard/blank"));
    QTRY_VERIFY(menuItem(QStringLiteral("SFTP")) && !isActive(QStringLiteral("SFTP")));
    for (const QString& text : menuTexts())
        QVERIFY2(menuItem(text) && !isActive(text), qPrintable(text));
}

void ShellTest::dashboardFrameAtItsEdge()
{
    startApp(700);
    QVERIFY(!registerAccount(QStringLiteral("bordes@example.com")).isEmpty());
    DashboardLayout* frame = dashboard();
    QVERIFY(frame);

    // 700 px: the menu stays at the left, no top bar.
    QVERIFY(!frame->isNarrow());
    QVERIFY(frame->sidebar()->isVisible());
    QCOMPARE(frame->sidebar()->parentWidget(), static_cast<QWidget*>(frame));
    QCOMPARE(frame->sidebar()->x(), 0);
    QCOMPARE(frame->sidebar()->width(), Sidebar::drawerWidth);
    QVERIFY(!frame->navbar()->isVisible());
    QCOMPARE(m_app->navigator()->mapTo(frame, QPoint(0, 0)).x(), Sidebar::drawerWidth);
    QTRY_VERIFY(menuItem(QStringLiteral("Hosts")) && menuItem(QStringLiteral("Hosts"))->isActive());
    QCOMPARE(menuItem(QStringLiteral("Hosts"))->cornerRadius(), 8);

    // 699 px: top bar with the menu button; the menu is a closed drawer.
    m_app->resize(699, 800);
    QTRY_VERIFY(frame->isNarrow());
    QVERIFY(frame->navbar()->isVisible());
    QVERIFY(!frame->isDrawerOpen());
    QVERIFY(!frame->drawerPanel()->isVisible());
    QCOMPARE(m_app->navigator()->mapTo(frame, QPoint(0, 0)).x(), 0);
    QCOMPARE(menuItem(QStringLiteral("Hosts")), nullptr); // hidden in the closed drawer

    QTest::mouseClick(frame->navbar()->menuButton(), Qt::LeftButton);
    QVERIFY(frame->isDrawerOpen());
    frame->drawerPanel()->finishAnimation();
    QCOMPARE(frame->sidebar()->x(), 0);
    QVERIFY(menuItem(QStringLiteral("SFTP")));
    QCOMPARE(menuItem(QStringLiteral("SFTP"))->cornerRadius(), 0);

    // Choosing an entry in the drawer opens the page and closes the drawer.
    QTest::mouseClick(menuItem(QStringLiteral("SFTP")), Qt::LeftButton);
    QCOMPARE(m_app->navigator()->paths(), QStringList{QStringLiteral("/dashboard/icons")});
    QVERIFY(!frame->isDrawerOpen());
    frame->drawerPanel()->finishAnimation();
    QVERIFY(!frame->drawerPanel()->isVisible());

    // Back to 700: the same menu returns to its place beside the page.
    m_app->resize(700, 800);
    QTRY_VERIFY(!frame->isNarrow());
    QCOMPARE(frame->sidebar()->parentWidget(), static_cast<QWidget*>(frame));
    QVERIFY(frame->sidebar()->isVisible());
    QVERIFY(!frame->navbar()->isVisible());
}

void ShellTest::signOutFromTheMenu()
{
    startApp();
    QVERIFY(!registerAccount(QStringLiteral("salir@example.com")).isEmpty());
    QTRY_VERIFY(menuItem(QStringLiteral("Cerrar sesión")));
    QVERIFY(!menuItem(QStringLiteral("Cerrar sesión"))->isActive());
    QTest::mouseClick(menuItem(QStringLiteral("Cerrar sesión")), Qt::LeftButton);
    QCOMPARE(m_state->authProvider().authStatus(), AuthStatus::notAuthenticated);
    QCOMPARE(layoutName(*m_app), QStringLiteral("AuthLayout"));
    QCOMPARE(m_app->navigator()->paths(), QStringList{QStringLiteral("/auth/login")});
    QVERIFY(qobject_cast<LoginView*>(shownPage(*m_app)));
    // The old frame goes once the event loop has left its sign-out entry.
    QTRY_COMPARE(m_app->findChildren<DashboardLayout*>().size(), 0);
}

QTEST_MAIN(ShellTest)
#include "tst_accounts_shell.moc"
