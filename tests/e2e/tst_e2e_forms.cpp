// Journeys of forms and the keyboard through the window: a refused value in the host editor keeps
// everything typed; after signing out the keys are on the sign-in form; the registration and
// verification pages open on their first field and Enter sends the code; every dialog opens on
// its first field. Keys are sent to whatever holds the focus, as a keyboard sends them.

#include "BackendProcess.h"
#include "FilePageSteps.h"
#include "JourneyKit.h"
#include "RunningProgram.h"
#include "SshTestServer.h"
#include "UserSteps.h"

#include "ui/dialogs/DeleteHostDialog.h"
#include "ui/dialogs/UsuarioEstadoDialog.h"
#include "ui/dialogs/UsuarioRolDialog.h"
#include "ui/MyApp.h"
#include "ui/pages/SftpView.h"
#include "ui/pages/VerificationView.h"
#include "ui/pages/VisorHostView.h"
#include "ui/widgets/buttons/CustomFilledButton.h"
#include "ui/widgets/cards/HostCard.h"
#include "ui/widgets/inputs/CodeBoxes.h"
#include "ui/widgets/inputs/CustomInputField.h"
#include "ui/widgets/UsuarioAcciones.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <functional>

using namespace Journey;
using namespace UserSteps;

namespace {

// Presses `button` when the page offered it.
bool pressIfOffered(QAbstractButton* button)
{
    if (button)
        click(button);
    return button != nullptr;
}

// Presses the button `button` of `holder` (a host card, a user's row) when the page offered one.
template <class Holder, class Button> bool pressOn(Holder* holder, Button* (Holder::*button)() const)
{
    return pressIfOffered(holder ? (holder->*button)() : nullptr);
}

// Waits for the question or dialog D and gives its control `control`.
template <class D, class Control> QWidget* controlOf(const QString& what, Control* (D::*control)() const)
{
    auto* dialog = waitForOne<D>(what, {});
    return dialog ? static_cast<QWidget*>((dialog->*control)()) : nullptr;
}

QWidget* focused()
{
    return QApplication::focusWidget();
}

// Types `text` with the keyboard: into whatever holds the focus.
void typeKeys(const QString& text)
{
    QTest::keyClicks(focused(), text);
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(focused(), key, modifiers);
}

// The window at the size it first opens with, in front, as a user has it.
bool bringToFront(RunningProgram& program)
{
    program.window().resize(MyApp::defaultSize());
    program.window().activateWindow();
    return QTest::qWaitForWindowActive(&program.window());
}

QString holderName(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("(nobody)");
    return QStringLiteral("%1#%2 in %3")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), placeOf(widget));
}

// Waits until `expected` holds the keys; a dialog that is its own window gets them once it is
// the active window.
bool waitForFocusOn(const QString& what, const std::function<QWidget*()>& expected,
                    std::source_location where = std::source_location::current())
{
    if (QTest::qWaitFor([&] { return expected() && focused() == expected(); }, defaultTimeoutMs))
        return true;
    fail(QStringLiteral("the keys are not on %1 but on %2").arg(what, holderName(focused())), where);
    return false;
}

} // namespace

class TestE2eForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedPortKeepsTheHostEditor();
    void signOutLeavesTheKeysOnTheSignInForm();
    void accountPagesOpenOnTheirFirstField();
    void dialogsOpenOnTheirFirstField();
    void fullAccountIsToldWhyAHostIsRefused();
};

void TestE2eForms::refusedPortKeepsTheHostEditor()
{
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    QVERIFY(bringToFront(program));
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Ana")))));

    QAbstractButton* newHost = waitForButton(QStringLiteral("Nuevo Host"));
    QVERIFY(newHost);
    click(newHost);
    QWidget* editor = waitForNamed(QStringLiteral("conexionPanel"));
    QVERIFY(editor);
    const QStringList labels{QStringLiteral("Nombre"), QStringLiteral("Direccion ip / Dominio host"),
                             QStringLiteral("Puerto"), QStringLiteral("Usuario"), QStringLiteral("Password")};
    QList<CustomInputField*> fields;
    for (const QString& label : labels) {
        fields << waitForField(label, editor);
        QVERIFY(fields.last());
    }
    CustomInputField* port = fields.at(2);

    // Every field typed with the keys alone, from the first (where the editor opens) on with Tab;
    // Tab selects the port's "22", so the typing replaces it.
    JOURNEY_STEP(QVERIFY(waitForFocusOn(QStringLiteral("the name"), [&] { return fields.first()->lineEdit(); })));
    const QStringList typed{QStringLiteral("completo"), QStringLiteral("127.0.0.1"), QStringLiteral("70000"),
                            QStringLiteral("ana"), QStringLiteral("secreto")};
    for (int i = 0; i < typed.size(); ++i) {
        typeKeys(typed.at(i));
        if (i + 1 < typed.size())
            press(Qt::Key_Tab);
    }
    for (int i = 0; i < typed.size(); ++i)
        QCOMPARE(fields.at(i)->text(), typed.at(i));

    // "Guardar" refuses the port: the editor stays with everything typed, the message stands
    // beside the port and the keys are on it.
    const QString message = QStringLiteral("El puerto debe estar entre 1 y 65535");
    QAbstractButton* save = waitForButton(QStringLiteral("Guardar"), editor);
    QVERIFY(save);
    int mark = program.noticeMark();
    click(save);
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Error, message, mark)));
    QVERIFY(editor->isVisible());
    for (int i = 0; i < typed.size(); ++i)
        QCOMPARE(fields.at(i)->text(), typed.at(i));
    QCOMPARE(port->errorText(), message);
    QLabel* beside = waitForLabel(message, port);
    QVERIFY(beside);
    QCOMPARE(focused(), port->lineEdit());

    // Fixed where the keys are, and saved with Enter.
    press(Qt::Key_A, Qt::ControlModifier);
    typeKeys(QStringLiteral("2222"));
    QVERIFY(!beside->isVisible());
    mark = program.noticeMark();
    press(Qt::Key_Return);
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Success, QStringLiteral("Creado Exitosamente!"), mark)));
    HostCard* card = waitForHostCard(QStringLiteral("completo"));
    QVERIFY(card);
    QCOMPARE(card->host().port, 2222);
    QCOMPARE(card->host().usuario, QStringLiteral("ana"));
    QCOMPARE(program.errorsSince(mark), QStringList());
}

void TestE2eForms::signOutLeavesTheKeysOnTheSignInForm()
{
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    QVERIFY(bringToFront(program));
    const Account ana = newAccount(QStringLiteral("Ana"));
    JOURNEY_STEP(QVERIFY(registerAccount(ana)));
    JOURNEY_STEP(QVERIFY(signOut()));
    // Confirmed, so the sign-in below leads straight to the hosts page.
    JOURNEY_STEP(QVERIFY(signIn(program, backend, ana)));
    JOURNEY_STEP(QVERIFY(signOut()));

    // The user types at once: the address, Tab, the password, Enter.
    QWidget* login = waitForPage(QStringLiteral("LoginView"));
    QVERIFY(login);
    CustomInputField* email = waitForField(QStringLiteral("Email"), login);
    CustomInputField* password = waitForField(QStringLiteral("Contraseña"), login);
    QVERIFY(email && password);
    QCOMPARE(focused(), email->lineEdit());
    typeKeys(ana.correo);
    press(Qt::Key_Tab);
    typeKeys(ana.password);
    QCOMPARE(email->text(), ana.correo);
    QCOMPARE(password->text(), ana.password);
    QCOMPARE(password->lineEdit()->echoMode(), QLineEdit::Password);
    QVERIFY(!email->lineEdit()->displayText().contains(ana.password));
    press(Qt::Key_Return);
    JOURNEY_STEP(QVERIFY(waitForPage(QStringLiteral("DashboardView"))));
}

void TestE2eForms::accountPagesOpenOnTheirFirstField()
{
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    QVERIFY(bringToFront(program));
    const Account ana = newAccount(QStringLiteral("Ana"));

    // The first page of a first run, then the registration page: each on its first field.
    QWidget* login = waitForPage(QStringLiteral("LoginView"));
    QVERIFY(login);
    CustomInputField* loginEmail = waitForField(QStringLiteral("Email"), login);
    QVERIFY(loginEmail);
    JOURNEY_STEP(QVERIFY(waitForFocusOn(QStringLiteral("the sign-in e-mail"), [&] { return loginEmail->lineEdit(); })));
    QLabel* registerLink = waitForLabel(QStringLiteral("Registrarse"), login);
    QVERIFY(registerLink);
    click(registerLink);
    QWidget* registration = waitForPage(QStringLiteral("RegisterView"));
    QVERIFY(registration);
    CustomInputField* name = waitForField(QStringLiteral("Usuario"), registration);
    QVERIFY(name);
    QCOMPARE(focused(), name->lineEdit());
    // Keys alone: the three fields with Tab, then Tab to "Registrar" and Enter.
    typeKeys(ana.nombre);
    press(Qt::Key_Tab);
    typeKeys(ana.correo);
    press(Qt::Key_Tab);
    typeKeys(ana.password);
    press(Qt::Key_Tab);
    QAbstractButton* submit = waitForButton(QStringLiteral("Registrar"), registration);
    QVERIFY(submit);
    QCOMPARE(focused(), submit);
    press(Qt::Key_Return);
    JOURNEY_STEP(QVERIFY(waitForPage(QStringLiteral("DashboardView"))));
    JOURNEY_STEP(QVERIFY(signOut()));

    // Unconfirmed: the verification page, on its code.
    const int mails = backend.messageCount(ana.correo);
    int mark = program.noticeMark();
    JOURNEY_STEP(QVERIFY(submitSignIn(ana)));
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Error, QStringLiteral("Usuario no verificado"), mark)));
    auto* verification = qobject_cast<VerificationView*>(waitForPage(QStringLiteral("VerificationView")));
    QVERIFY(verification);
    CodeBoxes* boxes = verification->findChild<CodeBoxes*>();
    QVERIFY(boxes);
    QCOMPARE(focused(), boxes);
    JOURNEY_STEP(QVERIFY(waitUntil(QStringLiteral("the new code in the outbox"),
                                   [&] { return backend.messageCount(ana.correo) > mails; })));
    const QString code = backend.latestCode(ana.correo);
    QCOMPARE(code.size(), 6);

    // A wrong code: the sixth digit hands the keys on to "Verificar", and Enter presses it.
    QString wrong = code;
    wrong[0] = QChar(u'0' + (code[0].digitValue() + 1) % 10);
    typeKeys(wrong);
    QCOMPARE(focused(), verification->verifyButton());
    mark = program.noticeMark();
    press(Qt::Key_Return);
    JOURNEY_STEP(QVERIFY(program.waitForNotice(NoticeKind::Error, QStringLiteral("Hable con el administrador"), mark)));
    QVERIFY(verification->isVisible());

    // Into the boxes again, the right code (the keys move on to "Verificar"), Shift+Tab back to
    // the boxes, and Enter right there sends it.
    click(boxes);
    press(Qt::Key_A, Qt::ControlModifier);
    typeKeys(code);
    QCOMPARE(focused(), verification->verifyButton());
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focused(), boxes);
    QCOMPARE(boxes->text(), code);
    press(Qt::Key_Return);
    JOURNEY_STEP(QVERIFY(waitForPage(QStringLiteral("DashboardView"))));
}

void TestE2eForms::dialogsOpenOnTheirFirstField()
{
    const SshTestServer& sshd = SshTestServer::shared();
    QVERIFY2(sshd.isUsable(), qPrintable(sshd.problem()));
    BackendProcess backend;
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    QVERIFY(bringToFront(program));
    const Account bea = newAccount(QStringLiteral("Bea"));
    const Account dev = newAccount(QStringLiteral("Dev"));
    JOURNEY_STEP(QVERIFY(registerAccount(bea)));
    JOURNEY_STEP(QVERIFY(signOut()));
    JOURNEY_STEP(QVERIFY(registerAccount(dev)));
    JOURNEY_STEP(
        QVERIFY(addHost(program, {QStringLiteral("uno"), sshd.host(), sshd.port(), sshd.user(), sshd.password()})));
    JOURNEY_STEP(QVERIFY(signOut()));
    QVERIFY(backend.grantDev(dev.correo));
    JOURNEY_STEP(QVERIFY(signIn(program, backend, dev)));
    const int mark = program.noticeMark();

    // One dialog after another, each opened with the mouse as its page offers it: the keys must
    // be on its first field (or, for a question, on the answer that changes nothing) before the
    // user does anything else. Typed text lands there; Escape closes it unchanged.
    struct Case {
        QString what;
        // Goes to the page and opens the dialog; false when the page did not offer it.
        std::function<bool()> open;
        // The control that must hold the keys.
        std::function<QWidget*()> first;
    };
    const auto hostCard = [] { return waitForHostCard(QStringLiteral("uno")); };
    const auto hostsPage = [] {
        return !visibleWidgets<QWidget>([](QWidget* w) {
                    return w->objectName() == QLatin1String("DashboardView");
                }).isEmpty() ||
               openMenuEntry(QStringLiteral("Hosts"));
    };
    const auto userRow = [&]() -> UsuarioAcciones* {
        if (visibleWidgets<QWidget>([](QWidget* w) {
                return w->objectName() == QLatin1String("UsuarioSinRoleView");
            }).isEmpty() &&
            !openMenuEntry(QStringLiteral("Usuarios")))
            return nullptr;
        return waitForOne<UsuarioAcciones>(QStringLiteral("a user's actions"), {});
    };
    const auto fieldIn = [](const QString& objectName, const QString& label) -> QWidget* {
        QWidget* within = objectName.isEmpty() ? nullptr : waitForNamed(objectName);
        if (!objectName.isEmpty() && !within)
            return nullptr;
        CustomInputField* field = waitForField(label, within);
        return field ? field->lineEdit() : nullptr;
    };
    const auto browser = [&]() -> SftpView* {
        if (!openMenuEntry(QStringLiteral("SFTP")))
            return nullptr;
        VisorHostView* pane = FilePageSteps::paneAt(0);
        return pane ? FilePageSteps::openInPane(pane, QStringLiteral("uno")) : nullptr;
    };
    SftpView* files = nullptr;
    const auto tool = [&](const QString& tip) {
        if (!files)
            files = browser();
        return pressIfOffered(files ? waitForToolTip(tip, files) : nullptr);
    };
    const QList<Case> cases{
        {QStringLiteral("host editor from \"Nuevo Host\""),
         [&] { return pressIfOffered(hostsPage() ? waitForButton(QStringLiteral("Nuevo Host")) : nullptr); },
         [&] { return fieldIn(QStringLiteral("conexionPanel"), QStringLiteral("Nombre")); }},
        {QStringLiteral("host editor from a card"),
         [&] { return pressOn(hostsPage() ? hostCard() : nullptr, &HostCard::editButton); },
         [&] { return fieldIn(QStringLiteral("conexionPanel"), QStringLiteral("Nombre")); }},
        {QStringLiteral("deleting a host"),
         [&] { return pressOn(hostsPage() ? hostCard() : nullptr, &HostCard::deleteButton); },
         [] { return controlOf(QStringLiteral("delete question"), &DeleteHostDialog::cancelButton); }},
        {QStringLiteral("user editor"), [&] { return pressOn(userRow(), &UsuarioAcciones::editButton); },
         [&] { return fieldIn(QStringLiteral("UsuarioModalPanel"), QStringLiteral("nombre")); }},
        {QStringLiteral("a user's role"), [&] { return pressOn(userRow(), &UsuarioAcciones::privilegeButton); },
         [] { return controlOf(QStringLiteral("role dialog"), &UsuarioRolDialog::selector); }},
        {QStringLiteral("switching a user off"), [&] { return pressOn(userRow(), &UsuarioAcciones::switchButton); },
         [] { return controlOf(QStringLiteral("state question"), &UsuarioEstadoDialog::noButton); }},
        {QStringLiteral("new folder"), [&] { return tool(QStringLiteral("Crear floder")); },
         [&] { return fieldIn({}, QStringLiteral("Nombre de la carpeta")); }},
        {QStringLiteral("new file"), [&] { return tool(QStringLiteral("Crear archivo")); },
         [&] { return fieldIn({}, QStringLiteral("Nombre del archivo")); }},
    };
    for (const Case& c : cases) {
        JOURNEY_STEP(QVERIFY2(c.open(), qPrintable(c.what)));
        JOURNEY_STEP(QVERIFY(waitForFocusOn(c.what, c.first)));
        QWidget* first = c.first();
        if (auto* edit = qobject_cast<QLineEdit*>(first)) {
            press(Qt::Key_A, Qt::ControlModifier);
            typeKeys(QStringLiteral("tecleado"));
            QVERIFY2(edit->text() == QLatin1String("tecleado"), qPrintable(c.what));
        }
        const QPointer<QWidget> opened(first->window() != &program.window() ? first->window() : first);
        press(Qt::Key_Escape);
        JOURNEY_STEP(QVERIFY(
            waitUntil(c.what + QStringLiteral(" closed by Escape"), [&] { return !opened || !opened->isVisible(); })));
        // The window system gives the window back its activation once a dialog window closes.
        if (!program.window().isActiveWindow())
            QVERIFY(bringToFront(program));
    }
    // Escape changed nothing: the host and the users are as they were.
    JOURNEY_STEP(QVERIFY(hostsPage()));
    QVERIFY(hostCard());
    QVERIFY2(program.errorsSince(mark).isEmpty(), qPrintable(program.noticesSince(mark)));
}

void TestE2eForms::fullAccountIsToldWhyAHostIsRefused()
{
    BackendProcess::Options options;
    options.extraArguments = {QStringLiteral("--max-hosts-per-account"), QStringLiteral("1")};
    BackendProcess backend(options);
    QVERIFY2(backend.start(), qPrintable(backend.errorString()));
    RunningProgram program(backend.baseUrl());
    QVERIFY(program.start());
    QVERIFY(bringToFront(program));
    JOURNEY_STEP(QVERIFY(registerAccount(newAccount(QStringLiteral("Ana")))));
    JOURNEY_STEP(QVERIFY(addHost(program, {QStringLiteral("uno"), QStringLiteral("127.0.0.1"), 22,
                                           QStringLiteral("ana"), QStringLiteral("secreto")})));

    // The account holds all the hosts it may: the second is refused with the backend's reason,
    // and what was typed stays in the editor.
    QWidget* editor = openHostEditor();
    QVERIFY(editor);
    JOURNEY_STEP(QVERIFY(fillHostFields(editor, {QStringLiteral("dos"), QStringLiteral("127.0.0.2"), 22,
                                                 QStringLiteral("ana"), QStringLiteral("secreto")})));
    QAbstractButton* save = waitForButton(QStringLiteral("Guardar"), editor);
    QVERIFY(save);
    const int mark = program.noticeMark();
    click(save);
    JOURNEY_STEP(QVERIFY(program.waitForNotice(
        NoticeKind::Error,
        QStringLiteral("Esta cuenta ya tiene el máximo de hosts permitido (1); elimine alguno antes de crear otro"),
        mark)));
    QVERIFY(editor->isVisible());
    QCOMPARE(waitForField(QStringLiteral("Nombre"), editor)->text(), QStringLiteral("dos"));
    QVERIFY(waitForHostCard(QStringLiteral("uno")));
    QVERIFY(backend.log().contains(QStringLiteral("POST /host 409")));
}

QTEST_MAIN(TestE2eForms)
#include "tst_e2e_forms.moc"
