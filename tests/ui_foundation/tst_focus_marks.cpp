// Where the keyboard goes and how it shows: every dialog opens on its first field (or, asking
// nothing, on the action that leaves things as they are) so typing lands there at once; a control
// holding the focus looks different from one that does not; Enter presses a focused button or link.
#include "models/Conexiones.h"
#include "models/UsuarioT.h"
#include "providers/AuthProvider.h"
#include "providers/sshConexionProvider.h"
#include "providers/UsuariosSistemaProvider.h"
#include "ui/dialogs/ConexionModal.h"
#include "ui/dialogs/DeleteHostDialog.h"
#include "ui/dialogs/SftpConfirmDialog.h"
#include "ui/dialogs/SftpNameDialog.h"
#include "ui/dialogs/UsuarioEstadoDialog.h"
#include "ui/dialogs/UsuarioModal.h"
#include "ui/dialogs/UsuarioRolDialog.h"
#include "ui/theme/AppTheme.h"
#include "ui/theme/IconFont.h"
#include "ui/widgets/buttons/AuthLink.h"
#include "ui/widgets/buttons/CustomFilledButton.h"
#include "ui/widgets/buttons/CustomIconButton.h"
#include "ui/widgets/buttons/LinkText.h"
#include "ui/widgets/inputs/CustomInputField.h"
#include "ui/widgets/inputs/CustomInputs.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// A dialog as its page opens it, and the control that must hold the keys once it shows.
struct Opened {
    // Not owned here: it belongs to the window or deletes itself on closing. It need not be a
    // window of its own and may be a panel within the page's window.
    QWidget* dialog = nullptr;
    // For a text field this is the inner line edit, because that is the widget Qt reports as
    // focused. It is null when the control was not found, which the test checks before using it.
    QWidget* expected = nullptr;
};

// Compares the whole title exactly and returns the first match, or null when there is none.
QPushButton* buttonTitled(QWidget* within, const QString& text)
{
    for (QPushButton* button : within->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Gives the host editor something to edit; without a host the same call opens it for a new one.
Conexiones savedHost()
{
    Conexiones host;
    host._id = QStringLiteral("h1");
    host.nombre = QStringLiteral("Guardado");
    host.direccionip = QStringLiteral("10.0.0.1");
    host.port = 22;
    host.owner = QStringLiteral("u1");
    return host;
}

UsuarioT someUser()
{
    UsuarioT user;
    user._id = QStringLiteral("u2");
    user.nombre = QStringLiteral("Bea");
    user.correo = QStringLiteral("bea@example.com");
    user.rol = QStringLiteral("USER_ROLE");
    return user;
}

} // namespace

// The dialogs are listed once in openers(), and the test of the first focus goes through that
// list. The other two tests pick a control by its row number and compare its picture or count its
// presses.
class TestFocusMarks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Applied once for the whole run, before the first widget is made, so the pictures compared
    // below show the program's own style.
    void initTestCase() { AppTheme::apply(); }
    void init();
    void cleanup();

    void dialogsOpenOnTheirFirstControl_data();
    void dialogsOpenOnTheirFirstControl();
    void focusedControlsLookDifferent_data();
    void focusedControlsLookDifferent();
    void enterPressesAFocusedControl_data();
    void enterPressesAFocusedControl();

private:
    using Opener = std::function<Opened(QWidget* window, TestFocusMarks& test)>;
    // Every dialog, named, as its page opens it.
    static const QList<QPair<QString, Opener>>& openers();

    std::unique_ptr<QWidget> m_window;
    // The providers are handed to the dialogs by reference, so they have to outlive the window
    // that the dialogs belong to.
    std::unique_ptr<sshConexionProvider> m_catalogue;
    std::unique_ptr<AuthProvider> m_auth;
    std::unique_ptr<UsuariosSistemaProvider> m_usuarios;
};

void TestFocusMarks::init()
{
    m_catalogue = std::make_unique<sshConexionProvider>();
    m_auth = std::make_unique<AuthProvider>();
    m_usuarios = std::make_unique<UsuariosSistemaProvider>();
    m_window = std::make_unique<QWidget>();
    m_window->resize(1000, 700);
    // Something of the page behind takes the keys first, as the page's own controls would.
    auto* behind = new QLineEdit(m_window.get());
    // The tests find the field again by this name, either to give it the focus or to see that
    // nothing was typed into it.
    behind->setObjectName(QStringLiteral("behind"));
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Only an active window can give its widgets the focus, so this has to follow the wait.
    behind->setFocus();
}

void TestFocusMarks::cleanup()
{
    // The window goes first and takes its dialogs along while the providers they refer to still
    // exist.
    m_window.reset();
    m_usuarios.reset();
    m_auth.reset();
    m_catalogue.reset();
}

// Built on the first call and kept for the whole run. The lambdas capture nothing and get the
// window and the test as arguments, so they work with the fixture of the current row although that
// is made anew each time. The order matters: the rows that ask for a text come first.
const QList<QPair<QString, TestFocusMarks::Opener>>& TestFocusMarks::openers()
{
    static const QList<QPair<QString, Opener>> all{
        {QStringLiteral("host editor, new"),
         [](QWidget* w, TestFocusMarks& t) {
             auto* m = ConexionModal::open(w, *t.m_catalogue, *t.m_auth);
             // The focus is expected on the line edit inside the field, not on the
             // CustomInputField around it.
             return Opened{m, m->field(ConexionModal::Field::Nombre)->lineEdit()};
         }},
        {QStringLiteral("host editor, edit"),
         [](QWidget* w, TestFocusMarks& t) {
             auto* m = ConexionModal::open(w, *t.m_catalogue, *t.m_auth, savedHost());
             return Opened{m, m->field(ConexionModal::Field::Nombre)->lineEdit()};
         }},
        {QStringLiteral("user editor"),
         [](QWidget* w, TestFocusMarks& t) {
             auto* m = UsuarioModal::open(w, *t.m_usuarios, someUser());
             return Opened{m, m->nombreField()->lineEdit()};
         }},
        {QStringLiteral("new folder"),
         [](QWidget* w, TestFocusMarks&) {
             auto* d = new SftpNameDialog(
                 {QStringLiteral("Crear nuevo carpeta"), QStringLiteral("hint"), QStringLiteral("Nombre de la carpeta"),
                  0},
                 [](const QString&) { return true; }, w);
             // Nobody keeps the dialog, so it deletes itself once closed; if it is still open at
             // the end, its parent window deletes it.
             d->setAttribute(Qt::WA_DeleteOnClose);
             // open() returns at once, while exec() would hold the test here until somebody
             // answered.
             d->open();
             return Opened{d, d->field()->lineEdit()};
         }},
        {QStringLiteral("role"),
         [](QWidget* w, TestFocusMarks& t) {
             auto* d = UsuarioRolDialog::open(w, *t.m_usuarios, std::make_shared<UsuarioT>(someUser()));
             // The question has no text field, so the focus goes to the selector that has to be
             // set.
             return Opened{d, d->selector()};
         }},
        {QStringLiteral("switch a user off"),
         [](QWidget* w, TestFocusMarks& t) {
             auto* d = UsuarioEstadoDialog::open(w, *t.m_usuarios, std::make_shared<UsuarioT>(someUser()));
             // The harmless answer holds the focus, so a stray Enter does not switch the user off.
             return Opened{d, d->noButton()};
         }},
        {QStringLiteral("delete a file"),
         [](QWidget* w, TestFocusMarks&) {
             auto* d = new SftpConfirmDialog(QStringLiteral("notas.txt"), w);
             d->setAttribute(Qt::WA_DeleteOnClose);
             d->open();
             // Cancelling is the default here for the same reason: Enter pressed by habit must not
             // delete the file.
             return Opened{d, buttonTitled(d, QStringLiteral("Cancelar"))};
         }},
        {QStringLiteral("delete a host"),
         [](QWidget* w, TestFocusMarks& t) {
             auto* d = DeleteHostDialog::confirm(w, *t.m_catalogue, QStringLiteral("h1"), QStringLiteral("u1"));
             return Opened{d, d->cancelButton()};
         }},
    };
    return all;
}

void TestFocusMarks::dialogsOpenOnTheirFirstControl_data()
{
    // A row carries its place in openers() and not the function itself, since an int needs no
    // registration to be used as test data.
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("isField");
    // The first four ask for a text; the others ask a question.
    for (int i = 0; i < openers().size(); ++i)
        QTest::newRow(qPrintable(openers().at(i).first)) << i << (i < 4);
}

void TestFocusMarks::dialogsOpenOnTheirFirstControl()
{
    QFETCH(int, row);
    QFETCH(bool, isField);
    // The dialog is opened here, within the row, and not while the data is built: by then init()
    // has made the window and the providers it needs.
    const Opened opened = openers().at(row).second(m_window.get(), *this);
    QVERIFY(opened.dialog && opened.expected);
    // A panel inside the page's window never becomes an active window of its own, so there is
    // nothing to wait for in that case.
    if (opened.dialog->isWindow())
        QVERIFY(QTest::qWaitForWindowActive(opened.dialog));
    // A dialog window takes the keys once the window system has made it the active one.
    QTRY_COMPARE(QApplication::focusWidget(), opened.expected);
    if (isField) {
        // What is typed next lands in that field, not in the page behind.
        auto* edit = qobject_cast<QLineEdit*>(opened.expected);
        QVERIFY(edit);
        // An editor opened on saved values may already hold text. Typing after "Guardado" would
        // give "Guardadotecleado", and the comparison below is exact.
        edit->clear();
        // The keys go to whatever holds the focus and not to the expected field by name, as the
        // user's typing would.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("tecleado"));
        QCOMPARE(edit->text(), QStringLiteral("tecleado"));
        QVERIFY(m_window->findChild<QLineEdit*>(QStringLiteral("behind"))->text().isEmpty());
    }
}

void TestFocusMarks::focusedControlsLookDifferent_data()
{
    QTest::addColumn<int>("row");
    QTest::newRow("text field") << 0;
    QTest::newRow("filled button") << 1;
    QTest::newRow("icon button") << 2;
    QTest::newRow("link") << 3;
    QTest::newRow("sign-in page link") << 4;
    // Row 5 has no case of its own in the switch and is served by its default branch.
    QTest::newRow("dialog action") << 5;
    QTest::newRow("host editor's X") << 6;
    QTest::newRow("host editor's icon selector") << 7;
    QTest::newRow("user editor's X") << 8;
}

void TestFocusMarks::focusedControlsLookDifferent()
{
    QFETCH(int, row);
    // Takes the controls that are made on their own. The field named "behind" is not put into it.
    auto* column = new QVBoxLayout(m_window.get());
    QWidget* control = nullptr;
    // Set only where the widget that takes the focus is not the one whose picture is compared,
    // which is the case for the text field.
    QWidget* focusTarget = nullptr;
    switch (row) {
    case 0: {
        auto* field = new CustomInputField(
            CustomInputs::loginInputDecoration(QStringLiteral("hint"), FaGlyph::envelope, QStringLiteral("Email")));
        control = field;
        focusTarget = field->lineEdit();
        break;
    }
    case 1:
        control = new CustomFilledButton(QStringLiteral("Guardar"));
        break;
    case 2:
        control = new CustomIconButton(QStringLiteral("Nuevo Host"), FaGlyph::envelope);
        break;
    case 3:
        control = new LinkText(QStringLiteral("Regresar"));
        break;
    case 4:
        control = new AuthLink(QStringLiteral("Registrarse"));
        break;
    case 6:
        // The button comes from an open editor, so it already has a parent and stays where the
        // editor put it.
        control = ConexionModal::open(m_window.get(), *m_catalogue, *m_auth)->closeButton();
        break;
    case 7:
        control = ConexionModal::open(m_window.get(), *m_catalogue, *m_auth)->iconSelector();
        break;
    case 8:
        control = UsuarioModal::open(m_window.get(), *m_usuarios, someUser())->closeButton();
        break;
    default: {
        auto* dialog = new SftpConfirmDialog(QStringLiteral("notas.txt"), m_window.get());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // This dialog opens with the focus on "Cancelar", so the other button is taken: it is
        // drawn without the focus first.
        control = buttonTitled(dialog, QStringLiteral("Aceptar"));
        break;
    }
    }
    QVERIFY(control);
    // Controls made on their own have no parent yet, and adding them to the layout gives them to
    // the window. Those taken from a dialog must not be pulled out of it.
    if (!control->parentWidget())
        column->addWidget(control);
    if (!focusTarget)
        focusTarget = control;
    // Lets the layout give the control its size before the first picture is taken.
    QApplication::processEvents();
    // A mark for the focus is of use only on a control that the Tab key can reach.
    QVERIFY(focusTarget->focusPolicy() & Qt::TabFocus);

    m_window->findChild<QLineEdit*>(QStringLiteral("behind"))->setFocus();
    QVERIFY(!focusTarget->hasFocus());
    // A text field is looked at along the inside of its box's bottom edge: the caret of the
    // focused field is no mark the user can find at a glance.
    const auto look = [&] {
        // grab() draws this widget and its children alone, so nothing lying over it in the window
        // gets into the picture.
        const QImage image = control->grab().toImage();
        auto* field = qobject_cast<CustomInputField*>(control);
        if (!field)
            return image;
        const QRect box = field->boxRect();
        const qreal ratio = image.devicePixelRatio();
        // The box is measured in logical pixels and the image in device pixels, hence the ratio. A
        // box with left 0, bottom 47 and width 300 at ratio 2 gives the point (40, 92) and the
        // size 520 by 2. The strip lies one row inside the bottom edge and leaves out 20 pixels at
        // either end.
        return image.copy(QRect(QPoint(box.left() + 20, box.bottom() - 1) * ratio, QSize(box.width() - 40, 1) * ratio));
    };
    // Has to be taken before the focus arrives, as it is what the second picture is compared with.
    const QImage without = look();
    // As a Tab press brings it: the style draws some marks only for a focus the keyboard moved.
    focusTarget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    focusTarget->setFocus(Qt::TabFocusReason);
    QVERIFY(focusTarget->hasFocus());
    const QImage with = look();
    // Images of different sizes are unequal in any case. With equal sizes, the difference below
    // has to come from what is drawn.
    QCOMPARE(with.size(), without.size());
    QVERIFY2(with != without, "the focus leaves no visible mark");
}

void TestFocusMarks::enterPressesAFocusedControl_data()
{
    // The first column picks the control and the second the key, stored as an int and turned back
    // into a Qt::Key when it is sent.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("key");
    QTest::newRow("filled button, Enter") << 0 << int(Qt::Key_Return);
    QTest::newRow("filled button, keypad Enter") << 0 << int(Qt::Key_Enter);
    QTest::newRow("link, Enter") << 1 << int(Qt::Key_Return);
    // Space is what Qt's own buttons react to, so a link that answers Enter must answer this key
    // as well.
    QTest::newRow("link, Space") << 1 << int(Qt::Key_Space);
    QTest::newRow("sign-in page link, Enter") << 2 << int(Qt::Key_Return);
}

void TestFocusMarks::enterPressesAFocusedControl()
{
    QFETCH(int, row);
    QFETCH(int, key);
    int presses = 0;
    const auto count = [&presses] { ++presses; };
    QWidget* control = nullptr;
    if (row == 0) {
        auto* button = new CustomFilledButton(QStringLiteral("Guardar"));
        // The button gets its action through a setter, the two links through their constructors;
        // all of them raise the same counter.
        button->setOnPressed(count);
        control = button;
    } else if (row == 1) {
        control = new LinkText(QStringLiteral("Regresar"), count);
    } else {
        control = new AuthLink(QStringLiteral("Registrarse"), count);
    }
    auto* column = new QVBoxLayout(m_window.get());
    column->addWidget(control);
    QApplication::processEvents();
    control->setFocus(Qt::TabFocusReason);
    QVERIFY(control->hasFocus());
    // Sends both the press and the release of the key to the control.
    QTest::keyClick(control, Qt::Key(key));
    // Exactly one: a control acting on the press and again on the release would count two.
    QCOMPARE(presses, 1);
}

// This test takes no arguments, so the macro's own main() will do, with the QApplication that
// widgets need.
QTEST_MAIN(TestFocusMarks)
#include "tst_focus_marks.moc"
