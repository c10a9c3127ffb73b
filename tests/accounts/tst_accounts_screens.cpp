// The sign-in, registration, verification and not-found pages inside the real window, with the
// backend replaced by a recorder of requests: what each form lets through, what it sends, and
// the countdown of the verification page. Also the sign-in frame at its width edges.

#include "AccountsHarness.h"
#include "HttpStub.h"

#include "platform/navigator/PageNavigator.h"
#include "providers/AppState.h"
#include "providers/SideMenuProvider.h"
#include "services/LocalStorage.h"
#include "services/NavigationService.h"
#include "ui/layouts/auth/AuthDesktopBody.h"
#include "ui/layouts/auth/AuthLayout.h"
#include "ui/layouts/auth/AuthMobileBody.h"
#include "ui/layouts/auth/BackgroundCustom.h"
#include "ui/MyApp.h"
#include "ui/pages/LoginView.h"
#include "ui/pages/NoPageFoundView.h"
#include "ui/pages/RegisterView.h"
#include "ui/pages/VerificationView.h"
#include "ui/theme/Fonts.h"
#include "ui/widgets/buttons/AuthLink.h"
#include "ui/widgets/buttons/CustomFilledButton.h"
#include "ui/widgets/buttons/LinkText.h"
#include "ui/widgets/buttons/PasswordToggle.h"
#include "ui/widgets/inputs/CodeBoxes.h"
#include "ui/widgets/inputs/CodeEntry.h"
#include "ui/widgets/inputs/CustomInputField.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

// Drives a real MyApp window with synthesized clicks and key presses, then checks two sides of
// each action: what the page shows, and which requests reached the local HttpStub. The harness and
// stub are set up once for the run, while AppState, MyApp and NoticeRecorder are rebuilt around
// each test, so a test starts signed out on the sign-in page with an empty request list. Results
// that arrive through the event loop are polled with the QTRY macros; claims that nothing was sent
// are checked after a short wait or straight after the input.
class ScreensTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each data row as well as each plain test, so rows
    // of a table do not share a window.
    void init();
    void cleanup();

    void loginEmptySubmitShowsBothMessagesAndSendsNothing();
    void loginMessagesWaitForTheNextSubmit();
    void loginEnterSubmitsAndEveryPressSends();
    // Qt Test pairs a slot ending in _data with the slot of the same name: the first fills the
    // table, the second runs once per row.
    void loginRepliesTheBackendNeverSends_data();
    void loginRepliesTheBackendNeverSends();
    void passwordVisibilityToggle();
    void registerRulesEnterAndLink();
    void codeEntryTakesDigitsOnly();
    void verifyButtonChecksTheCode();
    void countdownAndResend();
    void countdownEndsWithThePage();
    void signedOutRoutes();
    void authFrameAtItsEdges_data();
    void authFrameAtItsEdges();

private:
    // Gives null when the shown page is of another type, so QVERIFY(loginView()) doubles as a
    // check that the sign-in page is on top.
    LoginView* loginView() { return qobject_cast<LoginView*>(shownPage(*m_app)); }
    QList<HttpStub::Request> requestsTo(const QByteArray& path) const;
    static QJsonObject jsonBody(const HttpStub::Request& request);

    AccountsHarness m_harness;
    HttpStub m_stub;
    // MyApp is built from *m_state, so the state has to outlive the window. Members are destroyed
    // in reverse order of declaration, which matches the explicit order in cleanup(); keep m_state
    // above m_app.
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<MyApp> m_app;
    std::unique_ptr<NoticeRecorder> m_notices;
};

// The stub has to be listening before its base URL is handed to the harness. A failed check here
// makes Qt Test skip the test functions, so none of them runs against a half-prepared environment.
// The tick interval is set for the class as a whole, before a verification page exists; 90 ticks
// of 5 ms come to about 450 ms.
void ScreensTest::initTestCase()
{
    Fonts::loadAll();
    QVERIFY(m_stub.listen());
    QString error;
    QVERIFY2(m_harness.prepare(m_stub.baseUrl(), &error), qPrintable(error));
    // A countdown second lasts 5 ms here, so its whole run takes well under a second.
    VerificationView::setTickInterval(5);
}

void ScreensTest::init()
{
    // The token goes before AppState and MyApp are built, so that a stored session cannot carry
    // over and open the window signed in.
    LocalStorage::prefs().remove(QStringLiteral("token"));
    m_stub.clearRequests();
    m_state = std::make_unique<AppState>();
    m_app = std::make_unique<MyApp>(*m_state);
    // A width of 1000 lies between the 701 and 1300 edges of the frame table, so tests that do not
    // resize run in the desktop body.
    m_app->resize(1000, 800);
    m_app->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_app.get()));
    m_notices = std::make_unique<NoticeRecorder>();
    QTRY_COMPARE(layoutName(*m_app), QStringLiteral("AuthLayout"));
    QVERIFY(loginView());
}

// Tears down in the reverse order of init(): the recorder, then the window, then the state the
// window was built from. Qt Test calls this after a failed test too, so the next one still starts
// fresh.
void ScreensTest::cleanup()
{
    m_notices.reset();
    m_app.reset();
    m_state.reset();
}

// Compares the whole target, so "/usuarios" does not count requests to "/usuarios/verify" or
// "/usuarios/resend". The list is built anew on each call, which lets QTRY_COMPARE poll it until a
// request arrives.
QList<HttpStub::Request> ScreensTest::requestsTo(const QByteArray& path) const
{
    QList<HttpStub::Request> out;
    for (const HttpStub::Request& request : m_stub.requests()) {
        if (request.target == path)
            out << request;
    }
    return out;
}

// A body that is not a JSON object yields an empty object, so the field comparisons that follow
// fail with a readable mismatch instead of crashing.
QJsonObject ScreensTest::jsonBody(const HttpStub::Request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

void ScreensTest::loginEmptySubmitShowsBothMessagesAndSendsNothing()
{
    LoginView* view = loginView();
    QTest::mouseClick(view->submitButton(), Qt::LeftButton);
    QCOMPARE(view->emailField()->errorText(), QStringLiteral("Ingrese su correo"));
    // Both messages appear after one press: the refused address does not stop the password from
    // being checked.
    QCOMPARE(view->passwordField()->errorText(), QStringLiteral("Ingrese su contraseña"));
    // A request would reach the stub only through the event loop, so checking at once could pass
    // too early. The wait gives a stray request time to show up.
    QTest::qWait(100);
    QVERIFY(m_stub.requests().isEmpty());
}

void ScreensTest::loginMessagesWaitForTheNextSubmit()
{
    LoginView* view = loginView();
    QTest::keyClicks(view->emailField()->lineEdit(), QStringLiteral("ana@example.c"));
    // One character is enough for the sign-in password, which leaves the address as the only
    // reason for the refusal.
    QTest::keyClicks(view->passwordField()->lineEdit(), QStringLiteral("x"));
    QTest::mouseClick(view->submitButton(), Qt::LeftButton);
    QCOMPARE(view->emailField()->errorText(), QStringLiteral("Ingrese un correo válido"));
    QCOMPARE(view->passwordField()->errorText(), QString());

    // Correcting the text does not clear the message; the next submission does.
    QTest::keyClicks(view->emailField()->lineEdit(), QStringLiteral("om"));
    // The form already holds the corrected address while the field still shows the old message:
    // the value follows the typing, the check follows the submission.
    QCOMPARE(view->form().email(), QStringLiteral("ana@example.com"));
    QCOMPARE(view->emailField()->errorText(), QStringLiteral("Ingrese un correo válido"));
    QVERIFY(m_stub.requests().isEmpty());

    QTest::mouseClick(view->submitButton(), Qt::LeftButton);
    QCOMPARE(view->emailField()->errorText(), QString());
    QTRY_COMPARE(requestsTo("/auth/login").size(), 1);
}

// Counts requests cumulatively over three ways of submitting: Return in the address field makes 1,
// Enter in the password field makes 2, and two clicks make 4. The QTRY macros leave the test on a
// timeout, so the first() calls after them have an element to read.
void ScreensTest::loginEnterSubmitsAndEveryPressSends()
{
    LoginView* view = loginView();
    QTest::keyClicks(view->emailField()->lineEdit(), QStringLiteral("ana@example.com"));
    // Sign-in asks for no strength: a long plain password passes.
    QTest::keyClicks(view->passwordField()->lineEdit(), QStringLiteral("solo letras minusculas"));
    QTest::keyClick(view->emailField()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(requestsTo("/auth/login").size(), 1);
    const QJsonObject body = jsonBody(requestsTo("/auth/login").first());
    QCOMPARE(body.value(QStringLiteral("correo")).toString(), QStringLiteral("ana@example.com"));
    QCOMPARE(body.value(QStringLiteral("password")).toString(), QStringLiteral("solo letras minusculas"));

    // Key_Enter is the keypad key and Key_Return the main one; using one in each field covers
    // both.
    QTest::keyClick(view->passwordField()->lineEdit(), Qt::Key_Enter);
    QTRY_COMPARE(requestsTo("/auth/login").size(), 2);

    // Nothing is disabled while requests are out: two quick presses send two more.
    QTest::mouseClick(view->submitButton(), Qt::LeftButton);
    QTest::mouseClick(view->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(requestsTo("/auth/login").size(), 4);
    // The recorder answers 404 without "msg": each refusal is its own notice.
    QTRY_COMPARE(m_notices->errorTexts().size(), 4);
    QCOMPARE(m_notices->errorTexts().first(), QStringLiteral("Error desconocido"));
}

void ScreensTest::loginRepliesTheBackendNeverSends_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("unverified");

    // This user has the creation date but deliberately no "verificado", so the rows using it can
    // turn on the token alone.
    const QByteArray user = R"({"_id":"u1","nombre":"Ana","correo":"ana@example.com","rol":"",)"
                            R"("estado":true,"fechaCreacion":"2024-03-05T10:20:30.123Z","__v":0})";
    QTest::newRow("no usuario") << QByteArray(R"({"token":"stub-token"})") << false;
    // Differs from the last row only in lacking the token. That row is treated as an unconfirmed
    // user, this one as a plain failure, so a missing token outweighs the missing confirmation.
    QTest::newRow("no token") << QByteArray(R"({"usuario":)" + user + "}") << false;
    // Marked as confirmed and given a token, so neither of those can be the cause of the refusal.
    QTest::newRow("usuario without fechaCreacion")
        << QByteArray(R"({"usuario":{"_id":"u1","verificado":true},"token":"stub-token"})") << false;
    // A user without "verificado" is not confirmed.
    QTest::newRow("no verificado") << QByteArray(R"({"usuario":)" + user + R"(,"token":"stub-token"})") << true;
}

void ScreensTest::loginRepliesTheBackendNeverSends()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, unverified);

    // Replies are queued before the click that triggers them: the first is for the sign-in and, in
    // the unconfirmed case, the second is for the new code that follows it.
    m_stub.enqueue(HttpStub::json(200, reply));
    // The new code asked for on the way to the verification page is sent without a fuss, so
    // the one notice is the refusal itself.
    if (unverified)
        m_stub.enqueue(HttpStub::json(200, R"({"msg":"Código enviado"})"));
    LoginView* view = loginView();
    QTest::keyClicks(view->emailField()->lineEdit(), QStringLiteral("ana@example.com"));
    QTest::keyClicks(view->passwordField()->lineEdit(), QStringLiteral("secreto"));
    QTest::mouseClick(view->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(m_notices->errorTexts().size(), 1);
    if (unverified) {
        QCOMPARE(m_notices->errorTexts().first(), QStringLiteral("Usuario no verificado"));
        QTRY_COMPARE(requestsTo("/usuarios/resend").size(), 1);
        QTRY_VERIFY(qobject_cast<VerificationView*>(shownPage(*m_app)));
        // A second notice would come late, after the page change, so the count is checked again
        // once the event loop has run a little longer.
        QTest::qWait(100);
        QCOMPARE(m_notices->errorTexts().size(), 1);
    } else {
        // The failure's own text, whatever it is, and nothing else happens.
        QVERIFY(!m_notices->errorTexts().first().isEmpty());
        QVERIFY(requestsTo("/usuarios/resend").isEmpty());
        // Comparing the pointer shows more than the page type would: the same page object stays,
        // neither replaced nor rebuilt.
        QCOMPARE(shownPage(*m_app), static_cast<QWidget*>(view));
    }
    // Holds for both branches. Even the rows whose reply carried "stub-token" leave the user
    // signed out and nothing stored.
    QCOMPARE(m_state->authProvider().authStatus(), AuthStatus::notAuthenticated);
    QVERIFY(!LocalStorage::prefs().containsKey(QStringLiteral("token")));
}

// Three things have to move together on each click: the echo mode of the field, the page's own
// flag and the eye icon. A closed eye goes with hidden text, and the second click returns to the
// starting state.
void ScreensTest::passwordVisibilityToggle()
{
    LoginView* view = loginView();
    QLineEdit* edit = view->passwordField()->lineEdit();
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QVERIFY(!view->passwordToggle()->showsOpenEye());
    QTest::mouseClick(view->passwordToggle(), Qt::LeftButton);
    QVERIFY(view->passwordVisible());
    QCOMPARE(edit->echoMode(), QLineEdit::Normal);
    QVERIFY(view->passwordToggle()->showsOpenEye());
    QTest::mouseClick(view->passwordToggle(), Qt::LeftButton);
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    QVERIFY(!view->passwordToggle()->showsOpenEye());
}

// Walks from the sign-in page to registration, through one refused and one accepted submission,
// and back by the link. The two passwords differ only in their last character: "Abcdef1_" is
// refused because the underscore does not count as special, while "Abcdef1!" passes.
void ScreensTest::registerRulesEnterAndLink()
{
    QTest::mouseClick(loginView()->registerLink(), Qt::LeftButton);
    QCOMPARE(m_app->navigator()->paths(), QStringList({"/", "/auth/register"}));
    auto* view = qobject_cast<RegisterView*>(shownPage(*m_app));
    QVERIFY(view);

    QTest::keyClicks(view->nameField()->lineEdit(), QStringLiteral("Ana"));
    QTest::keyClicks(view->emailField()->lineEdit(), QStringLiteral("ana@example.com"));
    QTest::keyClicks(view->passwordField()->lineEdit(), QStringLiteral("Abcdef1_"));
    // Enter does not submit here.
    QTest::keyClick(view->passwordField()->lineEdit(), Qt::Key_Return);
    // This password does break a rule, as the click below shows, so an empty message here proves
    // that Enter did not even run the check.
    QCOMPARE(view->passwordField()->errorText(), QString());

    QTest::mouseClick(view->submitButton(), Qt::LeftButton);
    QCOMPARE(view->passwordField()->errorText(),
             QStringLiteral("La contraseña debe contener al menos un carácter especial"));
    QCOMPARE(view->nameField()->errorText(), QString());
    QTest::qWait(100);
    QVERIFY(m_stub.requests().isEmpty());

    // Has to exist before the second submission, since the log lines checked below come from the
    // failure of that request.
    LogCapture log;
    view->passwordField()->lineEdit()->clear();
    QTest::keyClicks(view->passwordField()->lineEdit(), QStringLiteral("Abcdef1!"));
    QTest::mouseClick(view->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(requestsTo("/usuarios").size(), 1);
    const QJsonObject body = jsonBody(requestsTo("/usuarios").first());
    QCOMPARE(body.value(QStringLiteral("nombre")).toString(), QStringLiteral("Ana"));
    QCOMPARE(body.value(QStringLiteral("correo")).toString(), QStringLiteral("ana@example.com"));
    QCOMPARE(body.value(QStringLiteral("password")).toString(), QStringLiteral("Abcdef1!"));
    // A refused registration is told and then reported as unhandled; the program goes on.
    QTRY_COMPARE(m_notices->errorTexts(), QStringList{QStringLiteral("Error desconocido")});
    QVERIFY(log.contains(QStringLiteral("Unhandled failure of the registration: Error desconocido")));
    // The password just sent must not turn up in the log along with the failure report.
    QVERIFY(!log.contains(QStringLiteral("Abcdef1!")));

    QTest::mouseClick(view->loginLink(), Qt::LeftButton);
    // The link adds a new entry on top of the registration page instead of going back to the first
    // one, so the path list grows to three.
    QCOMPARE(m_app->navigator()->paths(), QStringList({"/", "/auth/register", "/auth/login"}));
    QVERIFY(loginView());
}

// Types into the code boxes step by step: "1a2-b3 4" leaves 1234, then 5 and 6 complete the code.
// Focus is followed alongside the text, because the boxes keep it up to the fifth digit and give
// it up at the sixth.
void ScreensTest::codeEntryTakesDigitsOnly()
{
    NavigationService::verificationReplaceTo({{QStringLiteral("correoPersonal"), QStringLiteral("ana@example.com")}});
    auto* view = qobject_cast<VerificationView*>(shownPage(*m_app));
    QVERIFY(view);
    QVERIFY(view->addressLine()->text().endsWith(QStringLiteral("enviado a su correo: ana@example.com")));
    CodeBoxes* boxes = view->codeEntry()->boxes();
    boxes->setFocus();
    // Focus arrives through the window system, so it is waited for; without it the later check
    // that the sixth digit drops the focus would prove nothing.
    QVERIFY(QTest::qWaitFor([&] { return boxes->hasFocus(); }));

    QTest::keyClicks(boxes, QStringLiteral("1a2-b3 4"));
    // Digits of other scripts are refused too, also when pasted.
    boxes->insert(QStringLiteral("٤"));
    // Mixed input through insert() is refused as a whole: the 5 is not picked out of "5x", and the
    // code stays 1234.
    boxes->insert(QStringLiteral("5x"));
    QCOMPARE(view->form().code(), QStringLiteral("1234"));
    QVERIFY(boxes->hasFocus());
    QCOMPARE(view->codeEntry()->errorText(), QString());

    QTest::keyClicks(boxes, QStringLiteral("5"));
    QVERIFY(boxes->hasFocus());
    // The sixth digit checks the entry and lets go of the focus; nothing is sent by itself.
    QTest::keyClicks(boxes, QStringLiteral("6"));
    QCOMPARE(view->form().code(), QStringLiteral("123456"));
    QVERIFY(!boxes->hasFocus());
    QCOMPARE(view->codeEntry()->errorText(), QString());
    // The key event goes straight to the widget although it no longer has focus, so this checks
    // that full boxes ignore a seventh digit.
    QTest::keyClicks(boxes, QStringLiteral("7"));
    QCOMPARE(boxes->text(), QStringLiteral("123456"));
    QTest::qWait(50);
    QVERIFY(requestsTo("/usuarios/verify").isEmpty());
}

// Presses the button with no digits, with five and with six. The first two presses give different
// messages and send nothing; the third sends the request, which the stub refuses.
void ScreensTest::verifyButtonChecksTheCode()
{
    NavigationService::verificationReplaceTo({{QStringLiteral("correoPersonal"), QStringLiteral("ana@example.com")}});
    auto* view = qobject_cast<VerificationView*>(shownPage(*m_app));
    QVERIFY(view);
    QTest::mouseClick(view->verifyButton(), Qt::LeftButton);
    QCOMPARE(view->codeEntry()->errorText(), QStringLiteral("Ingrese el código de verificación"));
    QTest::keyClicks(view->codeEntry()->boxes(), QStringLiteral("12345"));
    // Typing alone does not re-check: the message changes at the next press.
    QCOMPARE(view->codeEntry()->errorText(), QStringLiteral("Ingrese el código de verificación"));
    QTest::mouseClick(view->verifyButton(), Qt::LeftButton);
    QCOMPARE(view->codeEntry()->errorText(), QStringLiteral("Ingrese los 6 dígitos"));
    QTest::qWait(50);
    QVERIFY(requestsTo("/usuarios/verify").isEmpty());

    // No address was ever stored here: the code goes out with "correo" null.
    LocalStorage::prefs().remove(QStringLiteral("correoPersonal"));
    // Added to the five digits already in the boxes, which gives 123456.
    QTest::keyClicks(view->codeEntry()->boxes(), QStringLiteral("6"));
    QTest::mouseClick(view->verifyButton(), Qt::LeftButton);
    QTRY_COMPARE(requestsTo("/usuarios/verify").size(), 1);
    const QJsonObject body = jsonBody(requestsTo("/usuarios/verify").first());
    QCOMPARE(body.value(QStringLiteral("codigoVerificacion")).toString(), QStringLiteral("123456"));
    // The address the page was opened with does not fill this field. Both checks are needed to
    // tell a key that is present with a null value from one that is left out.
    QVERIFY(body.contains(QStringLiteral("correo")));
    QVERIFY(body.value(QStringLiteral("correo")).isNull());
    // Whatever the backend says, the user reads the same advice; the digits stay.
    QTRY_COMPARE(m_notices->errorTexts(), QStringList{QStringLiteral("Hable con el administrador")});
    QCOMPARE(view->codeEntry()->code(), QStringLiteral("123456"));
    // A refused code keeps the user on the same page, so another try needs no navigation.
    QCOMPARE(shownPage(*m_app), view);
}

void ScreensTest::countdownAndResend()
{
    NavigationService::verificationReplaceTo({{QStringLiteral("correoPersonal"), QStringLiteral("ana@example.com")}});
    auto* view = qobject_cast<VerificationView*>(shownPage(*m_app));
    QVERIFY(view);
    AuthLink* link = view->resendLink();
    QStringList shown;
    // Records the link's text, not the counter, each time the signal fires, so the comparison
    // below also proves that the text is already updated by then. The connection is made before
    // the event loop can deliver a tick, hence the first entry is 89, not 90.
    connect(view, &VerificationView::countdownChanged, this, [&shown, link] { shown << link->text(); });
    QCOMPARE(link->text(), QStringLiteral("90 segundos"));
    QVERIFY(!link->isActive());
    QVERIFY(!link->font().underline());
    // The hand cursor is there even while the link is inactive; only the underline and the active
    // flag change with the countdown.
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);

    // Counting down: taps send nothing.
    QTest::mouseClick(link, Qt::LeftButton);
    QTRY_VERIFY(view->secondsLeft() < 90);
    QVERIFY(link->text().endsWith(QStringLiteral(" segundos")));
    // The run takes about 450 ms at 5 ms a tick; the five seconds are slack for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(link->text(), QStringLiteral("Reenviar"), 5000);
    // Every second was shown, down to "1 segundos" (the same word for one), then "Reenviar".
    QStringList expected;
    // 89 lines of seconds plus the final "Reenviar" make 90 changes, one for each tick from 90
    // down to 0. Comparing whole lists catches a skipped or repeated second as well.
    for (int left = 89; left >= 1; --left)
        expected << QString::number(left) + QStringLiteral(" segundos");
    expected << QStringLiteral("Reenviar");
    QCOMPARE(shown, expected);
    QVERIFY(link->isActive());
    QVERIFY(link->font().underline());
    QVERIFY(!view->isCountingDown());
    // The click made during the countdown was dropped, not kept for later: reaching the end sends
    // nothing by itself.
    QVERIFY(requestsTo("/usuarios/resend").isEmpty());

    QTest::mouseClick(link, Qt::LeftButton);
    // At once: back to 90 and counting again.
    QCOMPARE(link->text(), QStringLiteral("90 segundos"));
    QVERIFY(view->isCountingDown());
    QTRY_COMPARE(requestsTo("/usuarios/resend").size(), 1);
    QCOMPARE(jsonBody(requestsTo("/usuarios/resend").first()).value(QStringLiteral("correo")).toString(),
             QStringLiteral("ana@example.com"));
    // The countdown has restarted, so this click is ignored like the first one and the count stays
    // at 1.
    QTest::mouseClick(link, Qt::LeftButton);
    QTest::qWait(50);
    QCOMPARE(requestsTo("/usuarios/resend").size(), 1);
}

// Leaves the page in mid-countdown. QPointer turns null when the page is destroyed, so the test
// can wait for that without touching freed memory. The wait that follows spans 20 ticks, 100 ms at
// the interval set here, long enough for a leftover timer to fire.
void ScreensTest::countdownEndsWithThePage()
{
    NavigationService::verificationReplaceTo({{QStringLiteral("correoPersonal"), QStringLiteral("ana@example.com")}});
    QPointer<VerificationView> view = qobject_cast<VerificationView*>(shownPage(*m_app));
    QVERIFY(view);
    QVERIFY(view->isCountingDown());
    NavigationService::replaceTo(QStringLiteral("/auth/login"));
    QTRY_VERIFY(view.isNull());
    // Ticks that would have come keep not coming: nothing fires into the page that went.
    QTest::qWait(20 * VerificationView::tickInterval());
    QVERIFY(loginView());
}

// Follows three requests made while signed out: two known routes that show the sign-in page
// instead, then an unknown one. The navigator keeps the path that was asked for, which is why
// going back from the 404 page lands on the owner path.
void ScreensTest::signedOutRoutes()
{
    PageNavigator* navigator = m_app->navigator();
    SideMenuProvider& sideMenu = m_state->sideMenuProvider();

    // A signed-in page asked for by someone signed out: the sign-in page, in the sign-in frame,
    // and the menu still learns which page was asked for.
    NavigationService::navigateTo(QStringLiteral("/dashboard"));
    QVERIFY(loginView());
    QCOMPARE(layoutName(*m_app), QStringLiteral("AuthLayout"));
    QCOMPARE(sideMenu.currentPage(), QStringLiteral("/dashboard"));

    NavigationService::navigateTo(QStringLiteral("/dashboard/host/h1/owner/o1"));
    QVERIFY(loginView());
    // The menu gets the route pattern with its placeholders, not the concrete path with h1 and o1.
    QCOMPARE(sideMenu.currentPage(), QStringLiteral("/dashboard/host/:hostid/owner/:ownerid"));

    // No such route: the 404 page, and "Regresar" goes back one page.
    NavigationService::navigateTo(QStringLiteral("/no/such/page"));
    auto* notFound = qobject_cast<NoPageFoundView*>(shownPage(*m_app));
    QVERIFY(notFound);
    auto* heading = notFound->findChild<QLabel*>(QStringLiteral("notFoundHeading"));
    QCOMPARE(heading->text(), QStringLiteral("404 - Página no encontrada"));
    QCOMPARE(heading->font().pixelSize(), 50);
    QCOMPARE(notFound->backLink()->text(), QStringLiteral("Regresar"));
    const int depth = navigator->depth();
    // Ends a page transition still under way, so that the click meets the 404 page in its settled
    // state.
    navigator->finishTransitions();
    QTest::mouseClick(notFound->backLink(), Qt::LeftButton);
    QCOMPARE(navigator->depth(), depth - 1);
    QCOMPARE(navigator->currentPath(), QStringLiteral("/dashboard/host/h1/owner/o1"));
}

// The rows sit on both sides of each switch: 700 and 701 for mobile to desktop, 1300 and 1301 for
// desktop to wide. A card width of 0 marks the mobile rows, where that column is not read. In the
// wide row the 600 pixel panel takes half of the 1200 pixel card and its full height of 700.
void ScreensTest::authFrameAtItsEdges_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("body");
    QTest::addColumn<int>("cardWidth");
    QTest::addColumn<QString>("logo");
    QTest::addColumn<QSize>("panel");

    const QString vertical = QStringLiteral(":/assets/images/Logo-vertical.png");
    const QString horizontal = QStringLiteral(":/assets/images/Logo-horizontal.png");
    QTest::newRow("600") << 600 << int(AuthLayout::Body::mobile) << 0 << vertical << QSize(600, 110);
    QTest::newRow("700 is narrow") << 700 << int(AuthLayout::Body::mobile) << 0 << vertical << QSize(700, 110);
    QTest::newRow("701") << 701 << int(AuthLayout::Body::desktop) << 600 << vertical << QSize(600, 110);
    QTest::newRow("1300") << 1300 << int(AuthLayout::Body::desktop) << 600 << vertical << QSize(600, 110);
    QTest::newRow("1301 is wide") << 1301 << int(AuthLayout::Body::desktopWide) << 1200 << horizontal
                                  << QSize(600, 700);
}

// Each row starts from the 1000 pixel window of init() and resizes it, so the mobile and wide rows
// cross a switch in a live window. The body is waited for before its background is looked up,
// because the lookup goes through the body widget then in place.
void ScreensTest::authFrameAtItsEdges()
{
    QFETCH(int, width);
    QFETCH(int, body);
    QFETCH(int, cardWidth);
    QFETCH(QString, logo);
    QFETCH(QSize, panel);

    m_app->resize(width, 900);
    QTRY_COMPARE(m_app->width(), width);
    auto* layout = qobject_cast<AuthLayout*>(m_app->currentLayout());
    QVERIFY(layout);
    QTRY_COMPARE(int(layout->body()), body);
    BackgroundCustom* background = layout->bodyWidget()->findChild<BackgroundCustom*>();
    QVERIFY(background);
    QTRY_COMPARE(background->size(), panel);
    QCOMPARE(background->logoPath(), logo);
    QVERIFY(!background->logo()->pixmap().isNull());
    // The horizontal logo is measured by its width, 400, and the vertical one by its height, 60.
    const int logoExtent = body == int(AuthLayout::Body::desktopWide) ? background->logo()->pixmap().width()
                                                                      : background->logo()->pixmap().height();
    QCOMPARE(logoExtent, body == int(AuthLayout::Body::desktopWide) ? 400 : 60);

    // The page is the same sign-in page throughout: it is moved between bodies, not rebuilt.
    QWidget* page = m_app->navigator();
    if (auto* desktop = qobject_cast<AuthDesktopBody*>(layout->bodyWidget())) {
        QCOMPARE(desktop->card()->size(), QSize(cardWidth, 700));
        // The navigator has to be found inside the body now in use, which shows that it moved
        // along with the change.
        QVERIFY(desktop->card()->isAncestorOf(page));
        // Wide: the panel beside the page; otherwise above it.
        const QRect panelBox = desktop->panel()->geometry();
        const QRect pageBox = desktop->pageArea()->geometry();
        // QRect::right() and bottom() name the last pixel inside the box, hence the + 1 for boxes
        // that touch: a panel from 0 with width 600 has right() 599, and the page starts at 600.
        if (desktop->isWide())
            QCOMPARE(pageBox.left(), panelBox.right() + 1);
        else
            QCOMPARE(pageBox.top(), panelBox.bottom() + 1);
    } else {
        auto* mobile = qobject_cast<AuthMobileBody*>(layout->bodyWidget());
        QVERIFY(mobile);
        QVERIFY(mobile->pageArea()->isAncestorOf(page));
        QCOMPARE(mobile->pageArea()->layout()->contentsMargins().left(), 25);
    }
    QVERIFY(loginView());

    // A vertical list: in a low window its scrollbar shows, and nothing ever scrolls sideways.
    QVERIFY(!layout->scrollArea()->horizontalScrollBar()->isVisible());
    // 420 is lower than the 700 pixel card of the desktop bodies, so the content no longer fits
    // and has to scroll vertically.
    m_app->resize(width, 420);
    QTRY_VERIFY(layout->scrollArea()->verticalScrollBar()->isVisible());
    QVERIFY(!layout->scrollArea()->horizontalScrollBar()->isVisible());
}

// Supplies main() with a QApplication and runs the slots. The moc output is included below because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(ScreensTest)
#include "tst_accounts_screens.moc"
