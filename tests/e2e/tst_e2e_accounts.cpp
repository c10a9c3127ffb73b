// Journeys of accounts through the window: registering, confirming with the mailed code, signing
// out and in, the administrator's users page, a restart with the stored session, and a backend
// that is down when the user signs in.

#include "BackendProcess.h"
#include "JourneyKit.h"
#include "RunningProgram.h"
#include "TabWalk.h"
#include "UserSteps.h"

#include "ui/MyApp.h"
#include "ui/widgets/cards/HostCard.h"
#include "ui/widgets/inputs/CustomInputField.h"
#include "ui/widgets/inputs/SearchText.h"
#include "ui/widgets/UsuarioAcciones.h"

#include "services/LocalStorage.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScrollBar>
#include <QTableView>
#include <QTcpServer>
#include <QToolButton>

using namespace Journey;
using namespace UserSteps;

namespace {

QString labelText(const QString& objectName)
{
    QWidget* widget = waitForNamed(objectName);
    auto* label = qobject_cast<QLabel*>(widget);
    return label ? label->text() : QString();
}

// Every cell text of the visible users table.
QStringList tableTexts()
{
    QStringList texts;
    for (QTableView* view : visibleWidgets<QTableView>()) {
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column)
                texts << model->index(row, column).data().toString();
        }
    }
    return texts;
}

QString otherCode(const QString& code)
{
    QString wrong = code;
    wrong[0] = QChar(u'0' + (code[0].digitValue() + 1) % 10);
    return wrong;
}

// How the backend answers a token check made with `token`, as another copy of the program would.
int tokenCheckStatus(const BackendProcess& backend, const QString& token)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(backend.baseUrl() + QStringLiteral("/auth")));
    request.setRawHeader("x-token", token.toUtf8());
    QNetworkReply* reply = network.get(request);
    if (!waitUntil(QStringLiteral("the token check's answer"), [&] { return reply->isFinished(); }))
        return 0;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
}

bool menuOffers(const QString& text)
{
    QWidget* menu = waitForNamed(QStringLiteral("menuEntries"));
    return menu && !visibleWidgets<QAbstractButton>([&](QAbstractButton* button) {
                        return button->text() == text && menu->isAncestorOf(button);
                    }).isEmpty();
}

} // namespace

class TestE2eAccounts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registerVerifyAndSignIn();
    void backendDownAtSignIn();
    void administrationAfterGrantDev();
    void editorsKeepTheKeyboardAndLongNamesGiveWay();
    void restartWithStoredTokenShowsHosts();
    void signOutEndsTheSessionOnTheBackend();
};

void TestE2eAccounts::registerVerifyAndSignIn()
{
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    QVERIFY(waitForPage(QStringLiteral("LoginView")));

    // A new account is signed in at once.
    const Account ana = newAccount(QStringLiteral("Ana"));
    JOURNEY_STEP(QVERIFY(registerAccount(ana)));
    QCOMPARE(labelText(QStringLiteral("userName")), ana.nombre);
    JOURNEY_STEP(QVERIFY(signOut()));

    // Signing in while unconfirmed: the notice, a new code mailed, the verification page.
    const int mailsBefore = backend.messageCount(ana.correo);
    int mark = program.noticeMark();
    JOURNEY_STEP(QVERIFY(submitSignIn(ana)));
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Error, QStringLiteral("Usuario no verificado"), mark)));
    QWidget* verification = waitForPage(QStringLiteral("VerificationView"));
    QVERIFY(verification);
    QVERIFY2(shownText(verification).contains(ana.correo), qPrintable(shownText(verification)));
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the new code in the outbox"),
                                   [&] { return backend.messageCount(ana.correo) > mailsBefore; })));
    const QString code = backend.latestCode(ana.correo);
    QCOMPARE(code.size(), 6);

    // A wrong code is refused and the page stays.
    mark = program.noticeMark();
    JOURNEY_STEP(QVERIFY(submitCode(otherCode(code))));
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Error, QStringLiteral("Hable con el administrador"), mark)));
    QVERIFY(verification->isVisible());
    QVERIFY(visibleWidgets<QWidget>([](QWidget* w) {
                return w->objectName() == QLatin1String("DashboardView");
            }).isEmpty());

    // The right one signs in.
    mark = program.noticeMark();
    JOURNEY_STEP(QVERIFY(submitCode(code)));
    QVERIFY(waitForPage(QStringLiteral("DashboardView")));
    QCOMPARE(labelText(QStringLiteral("userName")), ana.nombre);
    QVERIFY2(program.errorsSince(mark).isEmpty(), qPrintable(program.noticesSince(mark)));
    JOURNEY_STEP(QVERIFY(signOut()));

    // Confirmed now: the next sign-in goes straight to the hosts page and mails nothing.
    const int mailsConfirmed = backend.messageCount(ana.correo);
    mark = program.noticeMark();
    JOURNEY_STEP(QVERIFY(submitSignIn(ana)));
    QVERIFY(waitForPage(QStringLiteral("DashboardView")));
    QCOMPARE(labelText(QStringLiteral("userName")), ana.nombre);
    QCOMPARE(backend.messageCount(ana.correo), mailsConfirmed);
    QVERIFY2(program.errorsSince(mark).isEmpty(), qPrintable(program.noticesSince(mark)));
    // Every host listing of the hosts page went out with the session it was made for.
    QVERIFY2(refusedHostListings(backend).isEmpty(), qPrintable(refusedHostListings(backend).join(u'\n')));
}

void TestE2eAccounts::backendDownAtSignIn()
{
    // A port of our own, so the backend comes back where the program looks for it.
    quint16 port = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    BackendProcess backend({.extraArguments = {QStringLiteral("--port"), QString::number(port)}});
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    QCOMPARE(backend.port(), port);
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    const Account ana = newAccount(QStringLiteral("Ana"));
    JOURNEY_STEP(QVERIFY(registerAccount(ana)));
    JOURNEY_STEP(QVERIFY(signOut()));

    // The backend goes away; signing in tells so and leaves the user on the sign-in page.
    backend.stop();
    int mark = program.noticeMark();
    JOURNEY_STEP(QVERIFY(submitSignIn(ana)));
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Error, QStringLiteral("Error en el POST"), mark)));
    QVERIFY(program.window().isVisible());
    QVERIFY(waitForPage(QStringLiteral("LoginView")));

    // Pressing again while it is still down: the same, and nothing else.
    mark = program.noticeMark();
    QAbstractButton* submit = waitForButton(QStringLiteral("Ingresar"));
    QVERIFY(submit);
    click(submit);
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Error, QStringLiteral("Error en el POST"), mark)));

    // Once it is back, the same window signs the user in.
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    QCOMPARE(backend.port(), port);
    JOURNEY_STEP(QVERIFY(signIn(program, backend, ana)));
    QCOMPARE(labelText(QStringLiteral("userName")), ana.nombre);
}

void TestE2eAccounts::administrationAfterGrantDev()
{
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());

    const Account bea = newAccount(QStringLiteral("Bea"));
    JOURNEY_STEP(QVERIFY(registerAccount(bea)));
    JOURNEY_STEP(QVERIFY(signOut()));
    const Account dev = newAccount(QStringLiteral("Dev"));
    JOURNEY_STEP(QVERIFY(registerAccount(dev)));
    // A plain user is offered no users page.
    QVERIFY(!menuOffers(QStringLiteral("Usuarios")));
    JOURNEY_STEP(QVERIFY(signOut()));

    // With the developer role (given on the server), the next sign-in offers the users page.
    QVERIFY(backend.grantDev(dev.correo));
    JOURNEY_STEP(QVERIFY(signIn(program, backend, dev)));
    QCOMPARE(labelText(QStringLiteral("userRole")), QStringLiteral("Developer"));
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("Usuarios"))));
    QWidget* page = waitForPage(QStringLiteral("UsuarioSinRoleView"));
    QVERIFY(page);
    // The page lists the accounts still without a role: Bea's (names in capitals).
    JOURNEY_STEP(QVERIFY2(waitUntil(QStringLiteral("Bea in the users table"),
                                    [&] {
                                        const QStringList texts = tableTexts();
                                        return texts.contains(bea.correo) &&
                                               texts.contains(bea.nombre, Qt::CaseInsensitive);
                                    }),
                          qPrintable(tableTexts().join(u' '))));

    // Find Bea with the search box and rename her in the editor.
    SearchText* search = waitForOne<SearchText>(QStringLiteral("search box"), {});
    QVERIFY(search);
    typeInto(search->lineEdit(), bea.nombre);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("only Bea's row left"), [&] {
        return visibleWidgets<UsuarioAcciones>().size() == 1 && tableTexts().contains(bea.correo);
    })));
    UsuarioAcciones* actions = waitForOne<UsuarioAcciones>(QStringLiteral("Bea's actions"), {});
    QVERIFY(actions);
    click(actions->editButton());
    QWidget* editor = waitForNamed(QStringLiteral("UsuarioModal"));
    QVERIFY(editor);
    CustomInputField* name = waitForField(QStringLiteral("nombre"), editor);
    QVERIFY(name);
    QCOMPARE(name->text(), bea.nombre);
    const QString renamed = QStringLiteral("Beatriz-") + bea.nombre.section(QLatin1Char('-'), 1);
    typeInto(name, renamed);
    QAbstractButton* save = waitForButton(QStringLiteral("Guardar"), editor);
    QVERIFY(save);
    const int mark = program.noticeMark();
    click(save);
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Success, renamed + QStringLiteral(" Actualizado!"), mark)));
    typeInto(search->lineEdit(), renamed);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the new name in the users table"), [&] {
        const QStringList texts = tableTexts();
        return texts.contains(renamed, Qt::CaseInsensitive) && texts.contains(bea.correo);
    })));
    QVERIFY2(program.errorsSince(mark).isEmpty(), qPrintable(program.noticesSince(mark)));

    // The backend kept it: Bea signs in under her new name.
    JOURNEY_STEP(QVERIFY(signOut()));
    JOURNEY_STEP(QVERIFY(signIn(program, backend, bea)));
    QCOMPARE(labelText(QStringLiteral("userName")), renamed);
    QVERIFY(!menuOffers(QStringLiteral("Usuarios")));
    QVERIFY2(refusedHostListings(backend).isEmpty(), qPrintable(refusedHostListings(backend).join(u'\n')));
}

void TestE2eAccounts::editorsKeepTheKeyboardAndLongNamesGiveWay()
{
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    // The window at the size it first opens with, in front.
    program.window().resize(MyApp::defaultSize());
    program.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&program.window()));
    const Account bea = newAccount(QStringLiteral("Bea"));
    JOURNEY_STEP(QVERIFY(registerAccount(bea)));
    JOURNEY_STEP(QVERIFY(signOut()));
    const Account dev = newAccount(QStringLiteral("Dev"));
    JOURNEY_STEP(QVERIFY(registerAccount(dev)));

    // A host typed in with the keyboard alone. However often Tab is pressed, the focus stays on
    // the editor's panel; the page's "Nuevo Host" behind the barrier is never reached.
    QAbstractButton* newHost = waitForButton(QStringLiteral("Nuevo Host"));
    QVERIFY(newHost);
    click(newHost);
    QWidget* hostPanel = waitForNamed(QStringLiteral("conexionPanel"));
    QVERIFY(hostPanel);
    const QList<QWidget*> hostStops = tabWalk(20);
    for (QWidget* stop : hostStops)
        QVERIFY2(stop && hostPanel->isAncestorOf(stop), qPrintable(describeHolders(hostStops)));
    CustomInputField* nombre = waitForField(QStringLiteral("Nombre"), hostPanel);
    QVERIFY(nombre);
    for (int press = 0; press < 16 && QApplication::focusWidget() != nombre->lineEdit(); ++press)
        tabWalk(1, false);
    QCOMPARE(QApplication::focusWidget(), nombre->lineEdit());
    // Field after field with Tab (a field reached with Tab has its text selected: "22" goes).
    const QStringList typed{QStringLiteral("teclado"), QStringLiteral("127.0.0.1"), QStringLiteral("2299"),
                            QStringLiteral("bea"), QStringLiteral("secreto")};
    for (const QString& text : typed) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        tabWalk(1);
    }
    // Past the three sign-in methods, left as they start (the password alone).
    tabWalk(3);
    QAbstractButton* save = waitForButton(QStringLiteral("Guardar"), hostPanel);
    QCOMPARE(QApplication::focusWidget(), save);
    int mark = program.noticeMark();
    QTest::keyClick(save, Qt::Key_Space);
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Success, QStringLiteral("Creado Exitosamente!"), mark)));
    HostCard* card = waitForHostCard(QStringLiteral("teclado"));
    QVERIFY(card);
    QCOMPARE(card->host().port, 2299);
    QCOMPARE(card->host().usuario, QStringLiteral("bea"));
    JOURNEY_STEP(QVERIFY(signOut()));

    // The developer renames Bea to a long name, keys only once the editor is open.
    QVERIFY(backend.grantDev(dev.correo));
    JOURNEY_STEP(QVERIFY(signIn(program, backend, dev)));
    JOURNEY_STEP(QVERIFY(openMenuEntry(QStringLiteral("Usuarios"))));
    QVERIFY(waitForPage(QStringLiteral("UsuarioSinRoleView")));
    JOURNEY_STEP(QVERIFY(
        waitUntil(QStringLiteral("Bea in the users table"), [&] { return tableTexts().contains(bea.correo); })));
    SearchText* search = waitForOne<SearchText>(QStringLiteral("search box"), {});
    QVERIFY(search);
    typeInto(search->lineEdit(), bea.nombre);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("only Bea's row left"), [&] {
        return visibleWidgets<UsuarioAcciones>().size() == 1 && tableTexts().contains(bea.correo);
    })));
    UsuarioAcciones* actions = waitForOne<UsuarioAcciones>(QStringLiteral("Bea's actions"), {});
    QVERIFY(actions);
    click(actions->editButton());
    QWidget* userPanel = waitForNamed(QStringLiteral("UsuarioModalPanel"));
    QVERIFY(userPanel);
    CustomInputField* name = waitForField(QStringLiteral("nombre"), userPanel);
    QVERIFY(name);
    QCOMPARE(QApplication::focusWidget(), name->lineEdit());
    // Round the sheet and back to the name: "Guardar", the X, the name; the other way round too.
    const QList<QWidget*> userStops = tabWalk(6) + tabWalk(6, false);
    for (QWidget* stop : userStops)
        QVERIFY2(stop && userPanel->isAncestorOf(stop), qPrintable(describeHolders(userStops)));
    QCOMPARE(QApplication::focusWidget(), name->lineEdit());
    const QString longName = QStringLiteral("Beatriz Eugenia Maximiliana Villalobos de la Fuente y Ortega");
    QCOMPARE(longName.size(), 60);
    QTest::keyClick(name->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name->lineEdit(), longName);
    tabWalk(1);
    QAbstractButton* saveName = waitForButton(QStringLiteral("Guardar"), userPanel);
    QCOMPARE(QApplication::focusWidget(), saveName);
    mark = program.noticeMark();
    QTest::keyClick(saveName, Qt::Key_Space);
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Success, longName + QStringLiteral(" Actualizado!"), mark)));

    // Every row shows its three buttons whole, at the window's usual size; the table does not
    // scroll sideways for the long name.
    typeInto(search->lineEdit(), QStringLiteral("Beatriz"));
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the long name in the users table"),
                                   [&] { return tableTexts().contains(longName, Qt::CaseInsensitive); })));
    QTableView* table = waitForOne<QTableView>(QStringLiteral("users table"), {});
    QVERIFY(table);
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
    for (UsuarioAcciones* row : visibleWidgets<UsuarioAcciones>()) {
        for (QToolButton* button : {row->editButton(), row->privilegeButton(), row->switchButton()}) {
            const QRect place(button->mapTo(table->viewport(), QPoint(0, 0)), button->size());
            QVERIFY2(table->viewport()->rect().contains(place), qPrintable(QStringLiteral("%1 at x %2..%3 of %4")
                                                                               .arg(button->toolTip())
                                                                               .arg(place.left())
                                                                               .arg(place.right())
                                                                               .arg(table->viewport()->width())));
        }
    }
    // The developer's first sign-in passed through the verification page, whose notice may leave
    // the notice queue late; nothing else went wrong.
    QStringList errors = program.errorsSince(0);
    errors.removeAll(QStringLiteral("Usuario no verificado"));
    QVERIFY2(errors.isEmpty(), qPrintable(program.noticesSince(0)));
}

void TestE2eAccounts::restartWithStoredTokenShowsHosts()
{
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    const Account ana = newAccount(QStringLiteral("Ana"));
    JOURNEY_STEP(QVERIFY(registerAccount(ana)));
    JOURNEY_STEP(QVERIFY(addHost(program, {QStringLiteral("casa"), QStringLiteral("127.0.0.1"), 2222,
                                           QStringLiteral("ana"), QStringLiteral("secreto")})));
    JOURNEY_STEP(QVERIFY(addHost(program, {QStringLiteral("oficina"), QStringLiteral("127.0.0.1"), 2223,
                                           QStringLiteral("ana"), QStringLiteral("secreto")})));

    // The next run comes back signed in and shows the saved hosts without being asked.
    for (int run = 0; run < 2; ++run) {
        program.end();
        QVERIFY(program.start());
        QVERIFY(waitForPage(QStringLiteral("DashboardView")));
        QCOMPARE(labelText(QStringLiteral("userName")), ana.nombre);
        HostCard* casa = waitForHostCard(QStringLiteral("casa"));
        HostCard* oficina = waitForHostCard(QStringLiteral("oficina"));
        QVERIFY2(casa && oficina, qPrintable(QStringLiteral("run %1").arg(run + 2)));
        QVERIFY(program.errorsSince(0).isEmpty());
    }
    QVERIFY2(refusedHostListings(backend).isEmpty(), qPrintable(refusedHostListings(backend).join(u'\n')));
}

void TestE2eAccounts::signOutEndsTheSessionOnTheBackend()
{
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    const Account ana = newAccount(QStringLiteral("Ana"));
    JOURNEY_STEP(QVERIFY(registerAccount(ana)));

    // Signing out ends the session on the backend too: the token it used is refused from then on,
    // even by someone who kept a copy.
    const std::optional<QString> token = LocalStorage::prefs().getString(QString::fromLatin1(LocalStorage::kTokenKey));
    QVERIFY(token && !token->isEmpty());
    int mark = program.noticeMark();
    JOURNEY_STEP(QVERIFY(signOut()));
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the sign-out at the backend"),
                                   [&] { return backend.log().contains(QStringLiteral("POST /auth/logout 200")); })));
    QCOMPARE(tokenCheckStatus(backend, *token), 401);
    QVERIFY2(program.errorsSince(mark).isEmpty(), qPrintable(program.noticesSince(mark)));

    // With the backend down, signing out still signs out here, without a notice, and the next
    // start asks for the sign-in.
    JOURNEY_STEP(QVERIFY(signIn(program, backend, ana)));
    backend.stop();
    mark = program.noticeMark();
    JOURNEY_STEP(QVERIFY(signOut()));
    QVERIFY(!LocalStorage::prefs().getString(QString::fromLatin1(LocalStorage::kTokenKey)));
    QVERIFY2(program.errorsSince(mark).isEmpty(), qPrintable(program.noticesSince(mark)));
    program.end();
    QVERIFY(program.start());
    QVERIFY(waitForPage(QStringLiteral("LoginView")));
}

QTEST_MAIN(TestE2eAccounts)
#include "tst_e2e_accounts.moc"
