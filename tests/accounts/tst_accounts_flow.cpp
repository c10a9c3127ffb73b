// The whole account flow through the program's own pages against the real reference backend,
// with the token kept in a real secret store: register, sign out, sign in before confirming,
// confirm with the code from the outbox, start again signed in, sign out. Also the refusals the
// real backend gives, what never reaches the console, and the host list that the hosts page asks
// for once a session starts (after a restart, a sign-in, a registration, a verification).

#include "AccountsHarness.h"
#include "BackendProcess.h"

#include "api/restApi.h"
#include "platform/navigator/PageNavigator.h"
#include "providers/AppState.h"
#include "services/LocalStorage.h"
#include "ui/layouts/dashboard/DashboardLayout.h"
#include "ui/layouts/dashboard/Sidebar.h"
#include "ui/MyApp.h"
#include "ui/pages/DashboardView.h"
#include "ui/pages/LoginView.h"
#include "ui/pages/RegisterView.h"
#include "ui/pages/VerificationView.h"
#include "ui/router/RouteHost.h"
#include "ui/theme/Fonts.h"
#include "ui/widgets/buttons/AuthLink.h"
#include "ui/widgets/buttons/CustomFilledButton.h"
#include "ui/widgets/inputs/CodeBoxes.h"
#include "ui/widgets/inputs/CodeEntry.h"
#include "ui/widgets/inputs/CustomInputField.h"
#include "ui/widgets/MenuItem.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <memory>

class FlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void wholeAccountFlow();
    void refusalsOfTheBackend();
    void refusedStoredToken();
    void unreachableBackend();
    void hostsShowAtOnceAfterARestart();
    void firstListingCarriesTheNewToken_data();
    void firstListingCarriesTheNewToken();

private:
    void startApp();
    void signInThroughThePage(const QString& email, const QString& password);
    MenuItem* menuItem(const QString& text) const;
    // The host listings the backend answered since `offset` of its log, as "<user id> <status>".
    QStringList listingsSince(qsizetype offset) const;
    // Asks the backend directly (not through the program) and returns the answer, or null.
    static QJsonValue ask(QFuture<QJsonValue> request);
    // Every file under the throw-away home and the preference folder that holds `secret`.
    QStringList filesHolding(const QByteArray& secret) const;

    BackendProcess m_backend;
    AccountsHarness m_harness;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<MyApp> m_app;
    std::unique_ptr<NoticeRecorder> m_notices;
};

void FlowTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SSHDESK_SECRET_SERVICE"))
        QSKIP("needs a secret store: run through tests/common/with-secret-service.sh");
    Fonts::loadAll();
    QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
    QString error;
    QVERIFY2(m_harness.prepare(m_backend.baseUrl(), &error), qPrintable(error));
    QVERIFY2(LocalStorage::prefs().tokenIsProtected(), "the token must live in the secret store");
}

void FlowTest::cleanup()
{
    m_notices.reset();
    m_app.reset();
    m_state.reset();
    if (LocalStorage::isOpen())
        LocalStorage::prefs().remove(QStringLiteral("token"));
}

void FlowTest::startApp()
{
    m_notices.reset();
    m_app.reset();
    m_state.reset();
    QString error;
    QVERIFY2(m_harness.restart(&error), qPrintable(error));
    m_state = std::make_unique<AppState>();
    m_app = std::make_unique<MyApp>(*m_state);
    m_notices = std::make_unique<NoticeRecorder>();
    m_app->resize(1000, 800);
    m_app->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
    QTRY_VERIFY_WITH_TIMEOUT(m_state->authProvider().authStatus() != AuthStatus::checking, 10000);
    QTRY_VERIFY(layoutName(*m_app) != QLatin1String("SplashLayout"));
    m_app->navigator()->finishTransitions();
}

void FlowTest::signInThroughThePage(const QString& email, const QString& password)
{
    auto* view = qobject_cast<LoginView*>(shownPage(*m_app));
    QVERIFY(view);
    QTest::keyClicks(view->emailField()->lineEdit(), email);
    QTest::keyClicks(view->passwordField()->lineEdit(), password);
    QTest::keyClick(view->passwordField()->lineEdit(), Qt::Key_Return);
}

MenuItem* FlowTest::menuItem(const QString& text) const
{
    auto* frame = qobject_cast<DashboardLayout*>(m_app->currentLayout());
    if (!frame)
        return nullptr;
    for (MenuItem* item : frame->sidebar()->findChildren<MenuItem*>()) {
        if (item->text() == text && item->isVisible())
            return item;
    }
    return nullptr;
}

QStringList FlowTest::listingsSince(qsizetype offset) const
{
    static const QRegularExpression listing(QStringLiteral("GET /host/listar/(\\S+) (\\d{3})"));
    QStringList found;
    auto it = listing.globalMatch(m_backend.log().mid(offset));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        found << match.captured(1) + QLatin1Char(' ') + match.captured(2);
    }
    return found;
}

QJsonValue FlowTest::ask(QFuture<QJsonValue> request)
{
    if (!QTest::qWaitFor([&] { return request.isFinished(); }, 10000))
        return {};
    try {
        return request.result();
    } catch (const std::exception&) {
        return {};
    }
}

QStringList FlowTest::filesHolding(const QByteArray& secret) const
{
    QStringList found;
    for (const QString& root : {qEnvironmentVariable("HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"),
                                qEnvironmentVariable("XDG_DATA_HOME"), m_harness.prefsFolder()}) {
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
                found << file.fileName();
        }
    }
    return found;
}

void FlowTest::wholeAccountFlow()
{
    const QString email = QStringLiteral("flujo@example.com");
    const QString password = QStringLiteral("Flujo#2024clave");
    LogCapture log;
    startApp();
    QCOMPARE(layoutName(*m_app), QStringLiteral("AuthLayout"));

    // Register from the page: straight in, on the hosts page.
    QTest::mouseClick(qobject_cast<LoginView*>(shownPage(*m_app))->registerLink(), Qt::LeftButton);
    auto* registerView = qobject_cast<RegisterView*>(shownPage(*m_app));
    QVERIFY(registerView);
    QTest::keyClicks(registerView->nameField()->lineEdit(), QStringLiteral("Flor"));
    QTest::keyClicks(registerView->emailField()->lineEdit(), email);
    QTest::keyClicks(registerView->passwordField()->lineEdit(), password);
    QTest::mouseClick(registerView->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_state->authProvider().authStatus(), AuthStatus::authenticated, 10000);
    QCOMPARE(layoutName(*m_app), QStringLiteral("DashboardLayout"));
    // The registration page was replaced; the sign-in route below it now shows the hosts page too.
    QCOMPARE(m_app->navigator()->paths(), QStringList({"/", "/dashboard"}));
    QCOMPARE(shownPageName(*m_app), QStringLiteral("DashboardView"));
    QCOMPARE(qobject_cast<RouteHost*>(m_app->navigator()->pageAt(0))->pageName(), QStringLiteral("DashboardView"));
    QVERIFY(!m_state->authProvider().user()->verificado);
    const QString firstToken = LocalStorage::prefs().getString(QStringLiteral("token")).value_or(QString());
    QVERIFY(!firstToken.isEmpty());
    QCOMPARE(m_backend.messageCount(email), 1);

    // Sign out from the menu, then sign in before confirming the address.
    QTRY_VERIFY(menuItem(QStringLiteral("Cerrar sesión")));
    QTest::mouseClick(menuItem(QStringLiteral("Cerrar sesión")), Qt::LeftButton);
    QCOMPARE(layoutName(*m_app), QStringLiteral("AuthLayout"));
    QVERIFY(!LocalStorage::prefs().containsKey(QStringLiteral("token")));

    m_notices->clear();
    signInThroughThePage(email, password);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VerificationView*>(shownPage(*m_app)), 10000);
    auto* verification = qobject_cast<VerificationView*>(shownPage(*m_app));
    QCOMPARE(m_notices->errorTexts().value(0), QStringLiteral("Usuario no verificado"));
    QCOMPARE(verification->correoPersonal(), email);
    QVERIFY(verification->addressLine()->text().endsWith(email));
    // Each step replaced only the top page; the sign-in route stays at the bottom of the stack.
    QCOMPARE(m_app->navigator()->paths(), QStringList({"/", "/auth/verification"}));
    // Exactly one new code went out, and no session was kept.
    QTRY_COMPARE_WITH_TIMEOUT(m_backend.messageCount(email), 2, 10000);
    QTest::qWait(200);
    QCOMPARE(m_backend.messageCount(email), 2);
    QCOMPARE(m_notices->errorTexts(), QStringList{QStringLiteral("Usuario no verificado")});
    QCOMPARE(m_state->authProvider().authStatus(), AuthStatus::notAuthenticated);
    QVERIFY(!LocalStorage::prefs().containsKey(QStringLiteral("token")));
    QCOMPARE(LocalStorage::prefs().getString(QStringLiteral("correoPersonal")), std::optional<QString>(email));

    // A wrong code: the page stays, with the advice to ask the administrator.
    const QString code = m_backend.latestCode(email);
    QCOMPARE(code.size(), 6);
    const QString wrong = code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    QTest::keyClicks(verification->codeEntry()->boxes(), wrong);
    QTest::mouseClick(verification->verifyButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_notices->errorTexts().size(), 2, 10000);
    QCOMPARE(m_notices->errorTexts().last(), QStringLiteral("Hable con el administrador"));
    QCOMPARE(shownPage(*m_app), static_cast<QWidget*>(verification));

    // The code from the mail: signed in, on the hosts page.
    verification->codeEntry()->boxes()->clear();
    QTest::keyClicks(verification->codeEntry()->boxes(), code);
    QTest::mouseClick(verification->verifyButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_state->authProvider().authStatus(), AuthStatus::authenticated, 10000);
    QCOMPARE(m_app->navigator()->paths(), QStringList({"/", "/dashboard"}));
    QCOMPARE(layoutName(*m_app), QStringLiteral("DashboardLayout"));
    QVERIFY(m_state->authProvider().user()->verificado);
    const QString verifiedToken = LocalStorage::prefs().getString(QStringLiteral("token")).value_or(QString());
    QVERIFY(!verifiedToken.isEmpty());

    // The next start: the splash first, then signed in by the stored token, which is renewed.
    QVERIFY(LocalStorage::prefs().flush());
    m_app.reset();
    m_state.reset();
    QString error;
    QVERIFY2(m_harness.restart(&error), qPrintable(error));
    QCOMPARE(LocalStorage::prefs().getString(QStringLiteral("token")), std::optional<QString>(verifiedToken));
    m_state = std::make_unique<AppState>();
    m_app = std::make_unique<MyApp>(*m_state);
    QCOMPARE(m_state->authProvider().authStatus(), AuthStatus::checking);
    QCOMPARE(layoutName(*m_app), QStringLiteral("SplashLayout"));
    m_app->show();
    QTRY_COMPARE_WITH_TIMEOUT(m_state->authProvider().authStatus(), AuthStatus::authenticated, 10000);
    QTRY_COMPARE(layoutName(*m_app), QStringLiteral("DashboardLayout"));
    QCOMPARE(m_app->navigator()->paths(), QStringList{QStringLiteral("/")});
    QCOMPARE(shownPageName(*m_app), QStringLiteral("DashboardView"));
    QCOMPARE(m_state->authProvider().user()->correo, email);
    const QString renewedToken = LocalStorage::prefs().getString(QStringLiteral("token")).value_or(QString());
    QVERIFY(!renewedToken.isEmpty());
    QVERIFY(renewedToken != verifiedToken);

    // Sign out: the token leaves the secret store for good, the address stays.
    QTRY_VERIFY(menuItem(QStringLiteral("Cerrar sesión")));
    QTest::mouseClick(menuItem(QStringLiteral("Cerrar sesión")), Qt::LeftButton);
    QCOMPARE(layoutName(*m_app), QStringLiteral("AuthLayout"));
    QVERIFY(LocalStorage::prefs().flush());
    m_notices.reset();
    m_app.reset();
    m_state.reset();
    QVERIFY2(m_harness.restart(&error), qPrintable(error));
    QVERIFY(!LocalStorage::prefs().containsKey(QStringLiteral("token")));
    QCOMPARE(LocalStorage::prefs().getString(QStringLiteral("correoPersonal")), std::optional<QString>(email));

    // Confirmed now: signing in goes straight to the hosts page.
    startApp();
    QVERIFY(qobject_cast<LoginView*>(shownPage(*m_app)));
    signInThroughThePage(email, password);
    QTRY_COMPARE_WITH_TIMEOUT(m_state->authProvider().authStatus(), AuthStatus::authenticated, 10000);
    QCOMPARE(m_app->navigator()->paths(), QStringList{QStringLiteral("/dashboard")});
    QVERIFY(m_notices->errorTexts().isEmpty());
    const QString lastToken = LocalStorage::prefs().getString(QStringLiteral("token")).value_or(QString());

    // Nothing secret reached the console or a plain file.
    QVERIFY(LocalStorage::prefs().flush());
    QVERIFY(log.contains(QStringLiteral("Login data: ") + email));
    for (const QString& secret : {password, code, firstToken, verifiedToken, renewedToken, lastToken}) {
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains(secret), qPrintable(QStringLiteral("console line holds a secret: ") + line));
    }
    for (const QString& token : {renewedToken, lastToken})
        QVERIFY2(filesHolding(token.toUtf8()).isEmpty(), qPrintable(filesHolding(token.toUtf8()).join(", ")));
}

void FlowTest::refusalsOfTheBackend()
{
    const QString email = QStringLiteral("rechazos@example.com");
    startApp();
    AuthProvider& auth = m_state->authProvider();
    auth.registerUser(email, QStringLiteral("Rechazo#2024"), QStringLiteral("Rita"));
    QTRY_COMPARE_WITH_TIMEOUT(auth.authStatus(), AuthStatus::authenticated, 10000);
    auth.logout();
    m_app->navigator()->finishTransitions();

    // A wrong password: the backend's own words, and nothing changes.
    signInThroughThePage(email, QStringLiteral("otra"));
    QTRY_COMPARE_WITH_TIMEOUT(m_notices->errorTexts().size(), 1, 10000);
    QCOMPARE(m_notices->errorTexts().first(), QStringLiteral("Correo o contraseña incorrectos"));
    QCOMPARE(auth.authStatus(), AuthStatus::notAuthenticated);
    QVERIFY(qobject_cast<LoginView*>(shownPage(*m_app)));

    // The same address twice: told, reported as unhandled on the console, and the program goes on.
    LogCapture log;
    m_notices->clear();
    auth.registerUser(email, QStringLiteral("Rechazo#2024"), QStringLiteral("Rita"));
    QTRY_COMPARE_WITH_TIMEOUT(m_notices->errorTexts().size(), 1, 10000);
    QCOMPARE(m_notices->errorTexts().first(), QStringLiteral("El correo ya está registrado"));
    QVERIFY(log.contains(QStringLiteral("Unhandled failure of the registration: El correo ya está registrado")));
    QCOMPARE(auth.authStatus(), AuthStatus::notAuthenticated);

    // A new code for an address nobody registered: the advice, not the backend's reason.
    m_notices->clear();
    auth.resend(QStringLiteral("nadie@example.com"));
    QTRY_COMPARE_WITH_TIMEOUT(m_notices->errorTexts().size(), 1, 10000);
    QCOMPARE(m_notices->errorTexts().first(), QStringLiteral("Hable con el administrador"));
}

void FlowTest::refusedStoredToken()
{
    // A token the backend does not know: quietly signed out, and the token stays stored.
    LocalStorage::prefs().setString(QStringLiteral("token"), QStringLiteral("caducado"));
    startApp();
    QCOMPARE(m_state->authProvider().authStatus(), AuthStatus::notAuthenticated);
    QCOMPARE(layoutName(*m_app), QStringLiteral("AuthLayout"));
    QVERIFY(qobject_cast<LoginView*>(shownPage(*m_app)));
    QTest::qWait(100);
    QVERIFY(m_notices->notices.isEmpty());
    QCOMPARE(LocalStorage::prefs().getString(QStringLiteral("token")),
             std::optional<QString>(QStringLiteral("caducado")));
}

void FlowTest::unreachableBackend()
{
    // A port nobody listens on any more.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    AccountsHarness elsewhere;
    QString error;
    QVERIFY2(elsewhere.prepare(QStringLiteral("http://127.0.0.1:%1").arg(port), &error), qPrintable(error));
    m_state = std::make_unique<AppState>();
    m_app = std::make_unique<MyApp>(*m_state);
    m_notices = std::make_unique<NoticeRecorder>();
    m_app->show();
    QVERIFY(qobject_cast<LoginView*>(shownPage(*m_app)));
    signInThroughThePage(QStringLiteral("ana@example.com"), QStringLiteral("clave"));
    QTRY_COMPARE_WITH_TIMEOUT(m_notices->errorTexts(), QStringList{QStringLiteral("Error en el POST")}, 10000);
    QCOMPARE(m_state->authProvider().authStatus(), AuthStatus::notAuthenticated);
    m_notices.reset();
    m_app.reset();
    m_state.reset();
    // Back to the real backend for whatever runs next.
    QVERIFY2(m_harness.restart(&error), qPrintable(error));
}

void FlowTest::hostsShowAtOnceAfterARestart()
{
    const QString email = QStringLiteral("reinicio@example.com");
    startApp();
    AuthProvider& first = m_state->authProvider();
    first.registerUser(email, QStringLiteral("Reinicio#2024"), QStringLiteral("Rene"));
    QTRY_COMPARE_WITH_TIMEOUT(first.authStatus(), AuthStatus::authenticated, 10000);
    const QString userId = first.user()->_id;
    const QJsonObject host{{QStringLiteral("nombre"), QStringLiteral("guardado")},
                           {QStringLiteral("usuario"), QStringLiteral("rene")},
                           {QStringLiteral("owner"), userId},
                           {QStringLiteral("direccionip"), QStringLiteral("127.0.0.1")},
                           {QStringLiteral("port"), 22},
                           {QStringLiteral("password"), QStringLiteral("clave")},
                           {QStringLiteral("img"), QStringLiteral("assets/icons/server.svg")}};
    QVERIFY(ask(restApi::post(QStringLiteral("/host"), host)).isObject());
    QVERIFY(LocalStorage::prefs().flush());
    m_notices.reset();
    m_app.reset();
    m_state.reset();

    // The next start, signed in by the stored token: the saved host is on the hosts page without
    // anything clicked, from one listing.
    const qsizetype mark = m_backend.log().size();
    QString error;
    QVERIFY2(m_harness.restart(&error), qPrintable(error));
    m_state = std::make_unique<AppState>();
    m_app = std::make_unique<MyApp>(*m_state);
    m_app->resize(1000, 800);
    m_app->show();
    QTRY_COMPARE_WITH_TIMEOUT(m_state->authProvider().authStatus(), AuthStatus::authenticated, 10000);
    const auto hostsShown = [this] {
        auto* page = qobject_cast<DashboardView*>(shownPage(*m_app));
        return page ? int(page->cards().size()) : -1;
    };
    QTRY_COMPARE_WITH_TIMEOUT(hostsShown(), 1, 10000);
    QTest::qWait(300);
    QCOMPARE(listingsSince(mark), QStringList{userId + QStringLiteral(" 200")});
}

void FlowTest::firstListingCarriesTheNewToken_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("sign-in") << QStringLiteral("entrada");
    QTest::newRow("registration") << QStringLiteral("registro");
    QTest::newRow("verification") << QStringLiteral("verificacion");
}

void FlowTest::firstListingCarriesTheNewToken()
{
    QFETCH(QString, way);
    const QString email = way + QStringLiteral("-nueva@example.com");
    const QString password = QStringLiteral("Nueva#2024clave");
    const QJsonObject account{{QStringLiteral("nombre"), QStringLiteral("Nora")},
                              {QStringLiteral("correo"), email},
                              {QStringLiteral("password"), password}};
    if (way != QStringLiteral("registro")) {
        // The account exists already: confirmed for the sign-in, waiting for its code otherwise.
        QVERIFY(ask(restApi::post(QStringLiteral("/usuarios"), account)).isObject());
        if (way == QStringLiteral("entrada")) {
            const QJsonObject code{{QStringLiteral("codigoVerificacion"), m_backend.latestCode(email)},
                                   {QStringLiteral("correo"), email}};
            QVERIFY(ask(restApi::post(QStringLiteral("/usuarios/verify"), code)).isObject());
        }
    }

    // Somebody else's session came before and ended: the client still carries that token.
    startApp();
    AuthProvider& auth = m_state->authProvider();
    const qsizetype before = m_backend.log().size();
    auth.registerUser(way + QStringLiteral("-previa@example.com"), QStringLiteral("Previa#2024"),
                      QStringLiteral("Paz"));
    QTRY_COMPARE_WITH_TIMEOUT(auth.authStatus(), AuthStatus::authenticated, 10000);
    // Its own listing is over before the next session starts.
    const QString previous = auth.user()->_id + QStringLiteral(" 200");
    QTRY_VERIFY_WITH_TIMEOUT(listingsSince(before).contains(previous), 10000);
    auth.logout();
    m_app->navigator()->finishTransitions();
    QVERIFY(qobject_cast<LoginView*>(shownPage(*m_app)));
    const qsizetype mark = m_backend.log().size();

    if (way == QStringLiteral("registro")) {
        QTest::mouseClick(qobject_cast<LoginView*>(shownPage(*m_app))->registerLink(), Qt::LeftButton);
        auto* page = qobject_cast<RegisterView*>(shownPage(*m_app));
        QVERIFY(page);
        QTest::keyClicks(page->nameField()->lineEdit(), QStringLiteral("Nora"));
        QTest::keyClicks(page->emailField()->lineEdit(), email);
        QTest::keyClicks(page->passwordField()->lineEdit(), password);
        QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    } else {
        signInThroughThePage(email, password);
    }
    if (way == QStringLiteral("verificacion")) {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<VerificationView*>(shownPage(*m_app)), 10000);
        // The sign-in asked for a new code; the newest one is the one that works.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.messageCount(email), 2, 10000);
        auto* page = qobject_cast<VerificationView*>(shownPage(*m_app));
        QTest::keyClicks(page->codeEntry()->boxes(), m_backend.latestCode(email));
        QTest::mouseClick(page->verifyButton(), Qt::LeftButton);
    }
    QTRY_COMPARE_WITH_TIMEOUT(auth.authStatus(), AuthStatus::authenticated, 10000);
    QCOMPARE(auth.user()->correo, email);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<DashboardView*>(shownPage(*m_app)), 10000);

    // One listing, of this user's hosts, with this session's token: answered at once.
    QTRY_VERIFY_WITH_TIMEOUT(!listingsSince(mark).isEmpty(), 10000);
    QTest::qWait(300);
    QCOMPARE(listingsSince(mark), QStringList{auth.user()->_id + QStringLiteral(" 200")});
    const QStringList told =
        way == QStringLiteral("verificacion") ? QStringList{QStringLiteral("Usuario no verificado")} : QStringList();
    QCOMPARE(m_notices->errorTexts(), told);
}

QTEST_MAIN(FlowTest)
#include "tst_accounts_flow.moc"
