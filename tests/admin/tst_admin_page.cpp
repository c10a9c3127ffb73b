/*
 * Drives the users page with mouse and key events against a running reference backend, and checks
 * the table, dialogs and notices against the provider's list. The backend, its seven role-less
 * accounts and the developer session last for the whole run, while init() gives each test a new
 * provider and an emptied notice list. Changes stored at the backend, such as a role, a state or a
 * name, therefore carry over to later tests, which look rows up by account id instead of position.
 * Tests that need rows go through loadedPage(), which waits for the provider's signal, because the
 * page starts its load by itself.
 */
#include "AdminBackend.h"
#include "NoticeRecorder.h"
#include "TabWalk.h"

#include "datatables/UsuarioDTS.h"
#include "platform/daterange/DateRangeDialog.h"
#include "platform/pagedtable/PagedTable.h"
#include "platform/securestore/VaultKey.h"
#include "providers/AccountVault.h"
#include "providers/AuthProvider.h"
#include "providers/UsuariosSistemaProvider.h"
#include "services/LocalStorage.h"
#include "ui/dialogs/UsuarioEstadoDialog.h"
#include "ui/dialogs/UsuarioModal.h"
#include "ui/dialogs/UsuarioRolDialog.h"
#include "ui/pages/UsuarioSinRoleView.h"
#include "ui/widgets/buttons/CustomFilledButton.h"
#include "ui/widgets/cards/WhiteCard.h"
#include "ui/widgets/inputs/CustomDateRangePicker.h"
#include "ui/widgets/inputs/CustomInputField.h"
#include "ui/widgets/inputs/SearchText.h"
#include "ui/widgets/UsuarioAcciones.h"

#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The page in a window of its own, as the router shows it.
struct Window {
    // The layout hands the page to `root`, which deletes it with the window. The provider and the
    // session are passed by reference and have to outlive the window.
    explicit Window(UsuariosSistemaProvider& usuarios, AuthProvider& auth, int width = 1000)
    {
        // The size is set before the page is shown, so its first layout already happens at the
        // tested width.
        root.resize(width, 800);
        auto* layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new UsuarioSinRoleView(usuarios, auth);
        // Read before the event loop runs again, so no reply can have added rows yet. The value
        // stays -1 if the page has made no source.
        firstRows = page->usersSource() ? page->usersSource()->rowCount() : -1;
        layout->addWidget(page);
        root.show();
        // This wait runs the event loop, so the answer to the page's load can arrive before the
        // constructor returns.
        if (!QTest::qWaitForWindowExposed(&root))
            qWarning("The page's window was not exposed");
    }
    QWidget root;
    UsuarioSinRoleView* page = nullptr;
    int firstRows = -1; // rows of the source made at set-up, before any answer could come
};

// Asks the page for its source at every call, because the page replaces that object on a rename or
// a resize. The ids come in source order, so comparing two results also compares the order.
QStringList shownIds(const UsuarioSinRoleView& page)
{
    QStringList ids;
    for (int row = 0; row < page.usersSource()->rowCount(); ++row)
        ids << page.usersSource()->getRow(row).id;
    return ids;
}

// Gives -1 when the account is not shown, which tests use to see that it has left the list. Where
// the result goes on to acciones() or at(), the account must be present.
int rowOf(const UsuarioSinRoleView& page, const QString& id)
{
    return int(shownIds(page).indexOf(id));
}

// Reads the model's text and not the painted one, so a name that is cut short on screen still
// compares in full.
QString cell(const UsuarioSinRoleView& page, const QString& id, int column)
{
    const UsuarioDTS* source = page.usersSource();
    return source->data(source->index(rowOf(page, id), column)).toString();
}

QStringList itemTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

// The users page against the real reference backend, signed in through a real token check.
class UsuarioSinRoleViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs these slots in the order of declaration, and init() again before each data row.
    // Reordering them changes what later tests find at the backend: the role test, for example,
    // takes account 2 out of the list for the rest of the run.
    void initTestCase();
    void init();
    void cleanupTestCase();
    void loadFillsTheTableWithEveryAction();
    void nonDeveloperSeesNoPrivilegeAndNoLoad_data();
    void nonDeveloperSeesNoPrivilegeAndNoLoad();
    void editorSavesOrReportsTwice_data();
    void editorSavesOrReportsTwice();
    void editorKeepsTheKeyboardInside();
    void longNameLeavesTheActionsInTheRow_data();
    void longNameLeavesTheActionsInTheRow();
    void confirmationSwitchesTheState();
    void roleDialogAssignsOrStaysOpen();
    void filtersFollowTheControlsAndSurviveNewSources();
    void datePickerFiltersWholeDays();
    void layoutFollowsTheWindowWidth_data();
    void layoutFollowsTheWindowWidth();
    void searchBoxHighlight_data();
    void searchBoxHighlight();

private:
    // Null when the token check times out or ends in another state than authenticated, so callers
    // verify the result first.
    std::unique_ptr<AuthProvider> signedIn(const AdminBackend::Account& account);
    // The developer's page with the list loaded.
    std::unique_ptr<Window> loadedPage(int width = 1000);
    // The index follows the names given in initTestCase(): 0 is Ana Torres, 4 is Elena Vidal, 6 is
    // Gina Mora.
    const AdminBackend::Account& account(int index) const { return m_backend.roleLess().at(index); }

    // Declared first and so destroyed last, after the session and the provider that talk to it.
    AdminBackend m_backend;
    QTemporaryDir m_prefs;
    // Receives notices for the whole life of the test object; init() empties it so that counts
    // start from zero in each test.
    NoticeRecorder m_notices;
    std::unique_ptr<AuthProvider> m_devAuth;
    std::unique_ptr<UsuariosSistemaProvider> m_usuarios;
};

// The order matters: the accounts' tokens come from the started backend, and the preferences need
// their place before signedIn() stores a token in them.
void UsuarioSinRoleViewTest::initTestCase()
{
    QVERIFY2(m_backend.start({QStringLiteral("Ana Torres"), QStringLiteral("Bruno Diaz"), QStringLiteral("Carla Ruiz"),
                              QStringLiteral("Diego Soto"), QStringLiteral("Elena Vidal"), QStringLiteral("Fabio Leon"),
                              QStringLiteral("Gina Mora")}),
             qPrintable(m_backend.errorString()));
    LocalStorage::configurePrefs(m_prefs.path());
    m_devAuth = signedIn(m_backend.dev());
    QVERIFY(m_devAuth);
    // The privilege button and the load depend on this role, so a wrong one stops the run here
    // instead of showing up as unrelated failures later.
    QCOMPARE(m_devAuth->user()->rol, QStringLiteral("DEV_ROLE"));
}

void UsuarioSinRoleViewTest::init()
{
    // An earlier test may have left the client with a plain user's token, so the developer is
    // chosen again.
    m_backend.signInAs(m_backend.dev());
    // A new provider starts with an empty list, which the "first visit" case and the check of the
    // first source's row count rely on. The previous test's window, a local of that test, is gone
    // by now.
    m_usuarios = std::make_unique<UsuariosSistemaProvider>();
    m_notices.clear();
}

void UsuarioSinRoleViewTest::cleanupTestCase()
{
    // Ends the session before the store closes; as a member it would otherwise live until the test
    // object is destroyed.
    m_devAuth.reset();
    LocalStorage::close();
}

// Imitates a start with a kept session: the token and the vault key are stored first, then the new
// provider checks the token by itself. Both the stored token and the client's token now belong to
// `account`, so a test that signs in somebody else has to put the developer's back.
std::unique_ptr<AuthProvider> UsuarioSinRoleViewTest::signedIn(const AdminBackend::Account& account)
{
    // What a machine that stayed signed in keeps: the token and, beside it, the account's vault key
    // (this page reads no host password, so any key will do).
    LocalStorage::prefs().setString(QStringLiteral("token"), account.token);
    AccountVault::keep(std::make_shared<const VaultKey>(VaultKey::generate()));
    m_backend.signInAs(account);
    auto auth = std::make_unique<AuthProvider>();
    // The first condition covers a time-out, the second a check that ended without a signed-in
    // user.
    if (!AdminBackend::waitUntil([&] { return auth->authStatus() != AuthStatus::checking; }) ||
        auth->authStatus() != AuthStatus::authenticated)
        return nullptr;
    return auth;
}

// Returns the window only after the provider has announced a change, so that callers can read rows
// at once; null after 15 seconds without one.
std::unique_ptr<Window> UsuarioSinRoleViewTest::loadedPage(int width)
{
    // The spy has to exist before the page does: a signal sent while the window is being exposed
    // would otherwise be missed, and the wait below would run to its end.
    QSignalSpy loaded(m_usuarios.get(), &UsuariosSistemaProvider::changed);
    auto window = std::make_unique<Window>(*m_usuarios, *m_devAuth, width);
    // The answer may already have come while the window was being exposed.
    if (loaded.isEmpty() && !loaded.wait(15000))
        return nullptr;
    return window;
}

void UsuarioSinRoleViewTest::loadFillsTheTableWithEveryAction()
{
    QSignalSpy loaded(m_usuarios.get(), &UsuariosSistemaProvider::changed);
    Window window(*m_usuarios, *m_devAuth);
    UsuarioSinRoleView* page = window.page;
    // Set up before the load ends: an empty first source.
    QCOMPARE(window.firstRows, 0);
    QCOMPARE(page->title()->text(), QStringLiteral("Usuarios View"));
    QVERIFY(!loaded.isEmpty() || loaded.wait(15000));

    // The expected ids come from the provider in its own order, so the table must show the same
    // accounts in the same sequence.
    QStringList expected;
    for (const UsuarioRef& usuario : m_usuarios->usuarios())
        expected << usuario->_id;
    QVERIFY(expected.contains(account(0).id));
    QCOMPARE(shownIds(*page), expected);
    // The table shows names in capitals while the provider keeps them as typed, so "Ana Torres"
    // appears as "ANA TORRES".
    QCOMPARE(cell(*page, account(0).id, UsuarioDTS::ColumnNombre), QStringLiteral("ANA TORRES"));
    QCOMPARE(cell(*page, account(0).id, UsuarioDTS::ColumnCorreo), account(0).correo);
    // The expected text goes through the same formatter as the cell, so this checks that the right
    // date is in the right column and not how a date is written.
    QCOMPARE(cell(*page, account(0).id, UsuarioDTS::ColumnFecha),
             UsuarioDTS::fecha(m_usuarios->usuarios().at(rowOf(*page, account(0).id))->fechaCreacion.dateTime()));

    PagedTable* table = page->table();
    QStringList headers;
    for (int column = 0; column < UsuarioDTS::ColumnCount; ++column)
        headers << table->view()->model()->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers, UsuarioDTS::columnTitles());
    // The seven role-less accounts fit on one page of 10, so the loop below can ask for the
    // buttons of every row.
    QCOMPARE(page->rowsPerPage(), 10);
    // findData() gives -1 for a missing entry, so this checks that 10 is offered in the menu.
    QVERIFY(table->rowsPerPageMenu()->findData(10) >= 0);
    for (int row = 0; row < expected.size(); ++row) {
        UsuarioAcciones* actions = page->acciones(row);
        QVERIFY(actions);
        QCOMPARE(actions->editButton()->toolTip(), QStringLiteral("Editar"));
        QCOMPARE(actions->privilegeButton()->toolTip(), QStringLiteral("Privilegiar"));
        QCOMPARE(actions->switchButton()->toolTip(), QStringLiteral("Eliminar"));
        QVERIFY(actions->editButton()->isVisible());
        QVERIFY(actions->privilegeButton()->isVisible());
        QVERIFY(actions->switchButton()->isVisible());
    }
    // A load that succeeds is silent: neither an error nor a success message.
    QVERIFY(m_notices.notices.isEmpty());
}

void UsuarioSinRoleViewTest::nonDeveloperSeesNoPrivilegeAndNoLoad_data()
{
    QTest::addColumn<bool>("loadedBefore");
    QTest::newRow("first visit: empty table") << false;
    QTest::newRow("list from an earlier load stays") << true;
}

// Signs in a user without a role and checks that the refused load leaves the list exactly as it
// was, empty or filled, without a notice.
void UsuarioSinRoleViewTest::nonDeveloperSeesNoPrivilegeAndNoLoad()
{
    QFETCH(bool, loadedBefore);
    // Loaded while the developer's token is still in use; after the change of account below the
    // backend would refuse it.
    if (loadedBefore)
        QVERIFY(AdminBackend::waitFor(m_usuarios->getSinRoles()));
    // Taken before the plain user signs in, as the state the refused loads must not disturb.
    const QStringList before = [&] {
        QStringList ids;
        for (const UsuarioRef& usuario : m_usuarios->usuarios())
            ids << usuario->_id;
        return ids;
    }();
    auto plainUser = signedIn(account(6));
    QVERIFY(plainUser);
    QCOMPARE(plainUser->user()->rol, QString());

    Window window(*m_usuarios, *plainUser);
    // The page's own load gives the test nothing to wait for, so a second one is started whose
    // future can be awaited.
    QFuture<void> refused = m_usuarios->getSinRoles(); // the page's own load runs alongside
    QVERIFY(AdminBackend::waitFor(refused));
    // Leaves time for the page's own answer, which may come after the one awaited above.
    QTest::qWait(100);
    QCOMPARE(shownIds(*window.page), before);
    // Ties the list to the data row: empty on a first visit, filled after an earlier load. Without
    // it, two empty lists would pass the comparison above in both cases.
    QCOMPARE(before.isEmpty(), !loadedBefore);
    for (int row = 0; row < before.size(); ++row) {
        UsuarioAcciones* actions = window.page->acciones(row);
        QVERIFY(actions);
        QVERIFY(actions->editButton()->isVisible());
        QVERIFY(!actions->privilegeButton()->isVisible());
        QVERIFY(actions->switchButton()->isVisible());
        // The empty place keeps the switch button where it is for a developer.
        QVERIFY(actions->switchButton()->x() > actions->editButton()->x() + actions->editButton()->width() + 10);
    }
    QVERIFY(m_notices.notices.isEmpty());
    // init() chooses the developer for the client, but the stored token is set back here.
    LocalStorage::prefs().setString(QStringLiteral("token"), m_backend.dev().token);
}

void UsuarioSinRoleViewTest::editorSavesOrReportsTwice_data()
{
    // `typed` replaces the whole name, `save` picks the button that closes the sheet, and
    // `renamed` tells whether the table shows the typed name afterwards.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<QStringList>("successes");
    QTest::addColumn<QStringList>("errors");

    QTest::newRow("saved") << "Gina Mora Paz" << true << true << QStringList{"Gina Mora Paz Actualizado!"}
                           << QStringList{};
    // One refused save has to produce the same message twice, so the list holds two equal entries.
    QTest::newRow("refused empty name") << "" << true << false << QStringList{}
                                        << QStringList{"El nombre es obligatorio", "El nombre es obligatorio"};
    QTest::newRow("closed without saving") << "Nadie" << false << false << QStringList{} << QStringList{};
}

void UsuarioSinRoleViewTest::editorSavesOrReportsTwice()
{
    QFETCH(QString, typed);
    QFETCH(bool, save);
    QFETCH(bool, renamed);
    QFETCH(QStringList, successes);
    QFETCH(QStringList, errors);
    auto window = loadedPage();
    QVERIFY(window);
    UsuarioSinRoleView* page = window->page;
    const QString id = account(6).id;
    // Read from the provider and not written out, because the first data row renames the account
    // for good: later rows open on "Gina Mora Paz".
    const QString nameBefore = m_usuarios->usuarios().at(rowOf(*page, id))->nombre;

    QTest::mouseClick(page->acciones(rowOf(*page, id))->editButton(), Qt::LeftButton);
    // The guarded pointer turns null when the sheet is deleted, which is how the test sees below
    // that it has closed. The sheet is looked up from the window, not from the page.
    QPointer<UsuarioModal> modal = window->root.findChild<UsuarioModal*>();
    QVERIFY(modal);
    QCOMPARE(modal->header()->text(), nameBefore);
    QCOMPARE(modal->nombreField()->text(), nameBefore);
    QCOMPARE(modal->nombreField()->lineEdit()->placeholderText(), QStringLiteral("Nombre de la usuario"));
    QCOMPARE(modal->nombreField()->decoration().labelText, QStringLiteral("nombre"));
    // The sheet rises to the bottom of the window, 500 x 350 at most.
    QTRY_COMPARE(modal->panel()->geometry(), modal->panelRect());
    QCOMPARE(modal->panelRect().bottom(), window->root.rect().bottom());
    // The 1000 x 800 window is larger than the sheet in both directions, so the full 500 x 350
    // applies.
    QCOMPARE(modal->panelRect().size(), QSize(500, 350));

    // Clearing first makes the empty case work: typing nothing then leaves an empty field instead
    // of the old name.
    modal->nombreField()->lineEdit()->clear();
    QTest::keyClicks(modal->nombreField()->lineEdit(), typed);
    QCOMPARE(modal->nombre(), typed);
    QCOMPARE(modal->header()->text(), nameBefore); // the header keeps the name it opened with
    if (save)
        QTest::mouseClick(modal->saveButton(), Qt::LeftButton);
    else
        QTest::mouseClick(modal->closeButton(), Qt::LeftButton);
    // The sheet goes in all three cases, also when the backend refuses the name.
    QTRY_VERIFY(!modal);
    QTRY_COMPARE(m_notices.successes(), successes);
    QTRY_COMPARE(m_notices.errors(), errors);
    // Waits for late extra notices. Comparing the total then catches a surplus one, including a
    // kind that neither list above collects.
    QTest::qWait(200);
    QCOMPARE(m_notices.notices.size(), successes.size() + errors.size());
    QCOMPARE(cell(*page, id, UsuarioDTS::ColumnNombre), (renamed ? typed : nameBefore).toUpper());
}

// Checks the ring of focus inside the open sheet in both directions, then that typing and Escape
// still reach it.
void UsuarioSinRoleViewTest::editorKeepsTheKeyboardInside()
{
    auto window = loadedPage();
    QVERIFY(window);
    // Only an active window has a focus widget, so without this the focus checks would find null.
    window->root.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window->root));
    UsuarioSinRoleView* page = window->page;
    // The focus starts behind the sheet, so finding it in the name field afterwards shows that
    // opening the sheet moved it.
    page->searchText()->lineEdit()->setFocus();
    QTest::mouseClick(page->acciones(0)->editButton(), Qt::LeftButton);
    QPointer<UsuarioModal> modal = window->root.findChild<UsuarioModal*>();
    QVERIFY(modal);
    QLineEdit* name = modal->nombreField()->lineEdit();
    QCOMPARE(QApplication::focusWidget(), name);

    // Tab goes on to "Guardar", the X and back to the name, round and round; Shift+Tab the other
    // way. The search box, the filters and the table's buttons behind the barrier are never reached.
    const QList<QWidget*> forward = tabWalk(7);
    // Seven steps around three widgets make two full rounds and one step more, so the walk ends on
    // the save button.
    QVERIFY2(forward == expectedRing({modal->saveButton(), modal->closeButton(), name}, 7),
             qPrintable(describeHolders(forward)));
    const QList<QWidget*> backward = tabWalk(7, false);
    // Starts from the save button, where the forward walk stopped: one step back is the name, then
    // the X, then the save button. The seventh step ends on the name again.
    QVERIFY2(backward == expectedRing({name, modal->closeButton(), modal->saveButton()}, 7),
             qPrintable(describeHolders(backward)));

    // The keys still work where the focus went: once round, back in the name field, typing edits
    // the name.
    tabWalk(3);
    // Three steps are exactly one round, from the name field back to itself.
    QCOMPARE(QApplication::focusWidget(), name);
    QTest::keyClicks(name, QStringLiteral("x"));
    QVERIFY(modal->nombre().endsWith(u'x'));
    QTest::keyClick(name, Qt::Key_Escape);
    QTRY_VERIFY(!modal);
    QTest::qWait(100);
    // Escape drops the edited name: a save would have left a success or an error notice.
    QVERIFY(m_notices.notices.isEmpty());
}

void UsuarioSinRoleViewTest::longNameLeavesTheActionsInTheRow_data()
{
    // The window widths lie on both sides of the point where the column has room for the whole
    // name; `nameWhole` says which side is expected.
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("nameWhole");
    QTest::newRow("1000: the name gives way") << 1000 << false;
    QTest::newRow("1280: the name gives way") << 1280 << false;
    QTest::newRow("1920: room for the whole name") << 1920 << true;
}

// Gives one account a very long name and checks by geometry that the action buttons of every row
// stay inside the visible table.
void UsuarioSinRoleViewTest::longNameLeavesTheActionsInTheRow()
{
    QFETCH(int, width);
    QFETCH(bool, nameWhole);
    auto window = loadedPage(width);
    QVERIFY(window);
    UsuarioSinRoleView* page = window->page;
    QTableView* view = page->table()->view();
    const QString id = account(5).id;
    const QString nameBefore = m_usuarios->usuarios().at(rowOf(*page, id))->nombre;
    const QString longName = QStringLiteral("Fabio Leonardo Maximiliano Bustamante Villalobos de la Fuente");
    QCOMPARE(longName.size(), 61);

    // The name sent has 60 characters: left(60) drops the last letter of the 61, so it ends in
    // "Fuent".
    QVERIFY(AdminBackend::waitFor(m_usuarios->actualizarUsuario(id, longName.left(60))));
    QTRY_COMPARE(cell(*page, id, UsuarioDTS::ColumnNombre), longName.left(60).toUpper());
    // Lets pending layout work finish before positions are measured.
    QApplication::processEvents();

    // Every row's three buttons stand whole inside the table's visible width: nothing to scroll
    // sideways for; where the row is too narrow the long name gives way (it ends in "…").
    const QRect visible = view->viewport()->rect();
    for (int row = 0; row < page->usersSource()->rowCount(); ++row) {
        UsuarioAcciones* actions = page->acciones(row);
        QVERIFY(actions);
        for (QToolButton* button : {actions->editButton(), actions->privilegeButton(), actions->switchButton()}) {
            // Each button is placed in the viewport's coordinates, since its own position is
            // relative to its parent.
            const QRect place(button->mapTo(view->viewport(), QPoint(0, 0)), button->size());
            QVERIFY2(visible.contains(place), qPrintable(QStringLiteral("row %1, %2 at %3,%4 outside %5 wide")
                                                             .arg(row)
                                                             .arg(button->toolTip())
                                                             .arg(place.left())
                                                             .arg(place.right())
                                                             .arg(visible.width())));
        }
    }
    // A maximum of 0 means the columns together do not exceed the viewport.
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
    // Measured on the capitals the cell shows, which are wider than the name as typed. Only the
    // text is counted, without cell padding.
    const int nameWidth = view->fontMetrics().horizontalAdvance(longName.left(60).toUpper());
    QCOMPARE(view->columnWidth(UsuarioDTS::ColumnNombre) >= nameWidth, nameWhole);

    // Puts the name back, since the next data row and the search test use this account too.
    QVERIFY(AdminBackend::waitFor(m_usuarios->actualizarUsuario(id, nameBefore)));
}

// Runs one account through refusing, confirming and undoing, and leaves it active as it was found.
void UsuarioSinRoleViewTest::confirmationSwitchesTheState()
{
    auto window = loadedPage();
    QVERIFY(window);
    UsuarioSinRoleView* page = window->page;
    const QString id = account(1).id;
    QCOMPARE(cell(*page, id, UsuarioDTS::ColumnEstado), QStringLiteral("Activo"));

    struct Step {
        QString title;
        QString action;
        bool confirm;
        QString estadoAfter;
    };
    // The second step also proves that "No" changed nothing: its title can only offer to
    // deactivate while the account is still active. The third shows that title and button follow
    // the new state.
    const QList<Step> steps{
        {QStringLiteral("¿Está seguro de Desactivarlo?"), QStringLiteral("Desactivar"), false,
         QStringLiteral("Activo")},
        {QStringLiteral("¿Está seguro de Desactivarlo?"), QStringLiteral("Desactivar"), true,
         QStringLiteral("Desactivado")},
        {QStringLiteral("¿Está seguro de Activarlo?"), QStringLiteral("Activar"), true, QStringLiteral("Activo")},
    };
    for (const Step& step : steps) {
        // The row's buttons are looked up anew in each step, because a change of state brings new
        // table content.
        QTest::mouseClick(page->acciones(rowOf(*page, id))->switchButton(), Qt::LeftButton);
        QPointer<UsuarioEstadoDialog> dialog = page->findChild<UsuarioEstadoDialog*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->titleLabel()->text(), step.title);
        QCOMPARE(dialog->noButton()->text(), QStringLiteral("No"));
        QCOMPARE(dialog->confirmButton()->text(), step.action);
        QTest::mouseClick(step.confirm ? dialog->confirmButton() : dialog->noButton(), Qt::LeftButton);
        // The dialog must be gone before the next step, or findChild() could return the old one.
        QTRY_VERIFY(!dialog);
        QTRY_COMPARE(cell(*page, id, UsuarioDTS::ColumnEstado), step.estadoAfter);
    }
    QVERIFY(m_notices.notices.isEmpty());
}

// Walks through a refused role, an accepted one and a cancelled dialog; the refused one must leave
// the dialog open for another try.
void UsuarioSinRoleViewTest::roleDialogAssignsOrStaysOpen()
{
    auto window = loadedPage();
    QVERIFY(window);
    UsuarioSinRoleView* page = window->page;
    const QString id = account(2).id;

    QTest::mouseClick(page->acciones(rowOf(*page, id))->privilegeButton(), Qt::LeftButton);
    QPointer<UsuarioRolDialog> dialog = page->findChild<UsuarioRolDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Asignar Rol"));
    QCOMPARE(itemTexts(dialog->selector()), (QStringList{"Usuario", "Desarrollador"}));
    QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancelar"));
    QCOMPARE(dialog->okayButton()->text(), QStringLiteral("Okay"));
    // An account without a role selects nothing, and "Okay" sends that role as it is.
    QCOMPARE(dialog->selector()->currentIndex(), -1);
    QCOMPARE(dialog->seleccion(), QString());
    QTest::mouseClick(dialog->okayButton(), Qt::LeftButton);
    // The empty selection reaches the backend, whose refusal comes back as this notice.
    QTRY_COMPARE(m_notices.errors(), QStringList{QStringLiteral("El rol debe ser USER_ROLE o DEV_ROLE")});
    QTest::qWait(100);
    QVERIFY(dialog && dialog->isVisible());
    QVERIFY(rowOf(*page, id) >= 0);

    dialog->selector()->setCurrentIndex(0);
    // Setting the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so the test emits it itself.
    dialog->selector()->activated(0); // what picking "Usuario" in the open list emits
    QCOMPARE(dialog->seleccion(), QStringLiteral("USER_ROLE"));
    QTest::mouseClick(dialog->okayButton(), Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    // Once it has a role, the account no longer belongs to the list, so its row disappears.
    QTRY_COMPARE(rowOf(*page, id), -1);

    // "Cancelar" only closes.
    const QString other = account(3).id;
    QTest::mouseClick(page->acciones(rowOf(*page, other))->privilegeButton(), Qt::LeftButton);
    dialog = page->findChild<UsuarioRolDialog*>();
    QVERIFY(dialog);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    QVERIFY(rowOf(*page, other) >= 0);
    // The one error is still the refused role from the beginning; neither the accepted role nor
    // the cancelled dialog added another.
    QCOMPARE(m_notices.errors().size(), 1);
}

// Checks that the state filter and the search text survive each replacement of the table's source,
// and that a search takes over from the state filter.
void UsuarioSinRoleViewTest::filtersFollowTheControlsAndSurviveNewSources()
{
    // Make one account inactive so the state filter has something to leave out.
    QVERIFY(AdminBackend::waitFor(m_usuarios->getSinRoles()));
    const QString inactive = account(4).id;
    // The backend keeps states between tests, so the account is deactivated only if the loaded
    // list shows it as active.
    bool isActive = true;
    for (const UsuarioRef& usuario : m_usuarios->usuarios()) {
        if (usuario->_id == inactive)
            isActive = usuario->estado;
    }
    if (isActive)
        QVERIFY(AdminBackend::waitFor(m_usuarios->desactivarUsuario(inactive)));

    auto window = loadedPage();
    QVERIFY(window);
    UsuarioSinRoleView* page = window->page;
    const QStringList all = shownIds(*page);
    QVERIFY(all.contains(inactive));
    QCOMPARE(itemTexts(page->stateSelector()), (QStringList{"Todos", "Activo", "Desactivado"}));

    // The state selector.
    page->stateSelector()->setCurrentIndex(1);
    page->stateSelector()->activated(1);
    QCOMPARE(page->stateFilter(), std::optional<QString>(QStringLiteral("Activo")));
    QVERIFY(!shownIds(*page).contains(inactive));
    const QStringList active = shownIds(*page);

    // A rename announces and brings a new source: it still shows what the selector says.
    UsuarioDTS* before = page->usersSource();
    // The name sent is the one the account already has, so the provider announces a change while
    // the set of matching rows stays the same.
    QVERIFY(AdminBackend::waitFor(m_usuarios->actualizarUsuario(account(0).id, QStringLiteral("Ana Torres"))));
    QVERIFY(page->usersSource() != before);
    QCOMPARE(page->stateSelector()->currentText(), QStringLiteral("Activo"));
    QCOMPARE(shownIds(*page), active);
    // So does a resize of the window.
    before = page->usersSource();
    window->root.resize(1100, 800);
    // The resize is handled in the event loop, so the new source has to be waited for, unlike
    // after the rename.
    QTRY_VERIFY(page->usersSource() != before);
    QCOMPARE(shownIds(*page), active);

    // The search box filters at every keystroke and replaces the state filter.
    QLineEdit* search = page->searchText()->lineEdit();
    QTest::keyClick(search, Qt::Key_E);
    // Builds the expected matches from the provider's names, ignoring case: Ana Torres, Diego
    // Soto, Elena Vidal and Fabio Leon hold an "e", Bruno Diaz does not.
    QStringList withE;
    for (const UsuarioRef& usuario : m_usuarios->usuarios()) {
        if (usuario->nombre.contains(u'e', Qt::CaseInsensitive))
            withE << usuario->_id;
    }
    QCOMPARE(shownIds(*page), withE);
    QVERIFY(withE.contains(inactive)); // "Elena Vidal", inactive, shows again
    // The box now holds "eLE". Fabio Leon contains "le" but not "ele", so he drops out, and the
    // mixed case shows that case is ignored.
    QTest::keyClicks(search, QStringLiteral("LE"));
    QCOMPARE(shownIds(*page), QStringList{inactive}); // "ele": Elena only
    window->root.resize(1000, 800);
    QTRY_COMPARE(shownIds(*page), QStringList{inactive});
    // Three keystrokes undo the three typed letters: "eLE", "eL", "e", then nothing.
    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClick(search, Qt::Key_Backspace);
    QCOMPARE(search->text(), QString());
    QCOMPARE(shownIds(*page), all);
    // The selector keeps its text although the emptied search shows everybody, the inactive
    // account included.
    QCOMPARE(page->stateSelector()->currentText(), QStringLiteral("Activo"));
}

void UsuarioSinRoleViewTest::datePickerFiltersWholeDays()
{
    auto window = loadedPage();
    QVERIFY(window);
    UsuarioSinRoleView* page = window->page;
    const QStringList all = shownIds(*page);
    QVERIFY(!all.isEmpty());
    // The cases count in whole local days from today, so they hold only if the accounts were made
    // on the current local date; otherwise the test is skipped.
    for (const UsuarioRef& usuario : m_usuarios->usuarios()) {
        if (usuario->fechaCreacion.dateTime().toLocalTime().date() != QDate::currentDate())
            QSKIP("The accounts were made across local midnight");
    }

    // Offsets are days from today. {0, 0} and {-2, 0} end today and must include all of it, while
    // {1, 1} and {-1, -1} are the neighbouring days and must show nobody.
    struct Case {
        int firstOffset;
        int lastOffset;
        bool save;
        // Read only when the range is saved; a cancelled range is compared with the rows shown
        // before it.
        bool everybody;
    };
    // Every account was made during this run, so "today" (local) holds them all.
    for (const Case& step : {Case{0, 0, true, true}, Case{-3, -1, false, true}, Case{1, 1, true, false},
                             Case{-1, -1, true, false}, Case{-2, 0, true, true}}) {
        QTest::mouseClick(page->dateButton(), Qt::LeftButton);
        QPointer<DateRangeDialog> dialog = page->dateButton()->dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->firstDate(), QDate::currentDate().addDays(-365));
        QCOMPARE(dialog->lastDate(), QDate::currentDate().addDays(365));
        // The first choice sets the start and the second the end, so choosing one day twice gives
        // a range of that single day.
        dialog->chooseDay(QDate::currentDate().addDays(step.firstOffset));
        dialog->chooseDay(QDate::currentDate().addDays(step.lastOffset));
        const QStringList shownBefore = shownIds(*page);
        if (step.save) {
            QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
            // Compared without waiting: the filter must already be applied when the click returns.
            QCOMPARE(shownIds(*page), step.everybody ? all : QStringList());
        } else {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            // The cancelled range, three days ago to yesterday, would hide everybody, so applying
            // it by mistake would show here.
            QCOMPARE(shownIds(*page), shownBefore);
        }
        QTRY_VERIFY(!dialog);
    }
}

void UsuarioSinRoleViewTest::layoutFollowsTheWindowWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("outerMargin");
    QTest::addColumn<int>("titleInset");
    QTest::addColumn<bool>("inRow");
    // The widths stand on both sides of the two edges: 599 and 600 for stacked filters or a row,
    // 1300 and 1301 for the margins.
    QTest::newRow("500") << 500 << 0 << 20 << false;
    QTest::newRow("599") << 599 << 0 << 20 << false;
    QTest::newRow("600") << 600 << 0 << 20 << true;
    QTest::newRow("1300") << 1300 << 0 << 20 << true;
    QTest::newRow("1301") << 1301 << 50 << 0 << true;
}

void UsuarioSinRoleViewTest::layoutFollowsTheWindowWidth()
{
    QFETCH(int, width);
    QFETCH(bool, inRow);
    // Uses the window directly and does not wait for the list, since only the page's frame is
    // measured.
    Window window(*m_usuarios, *m_devAuth, width);
    UsuarioSinRoleView* page = window.page;
    QCOMPARE(page->filtersInRow(), inRow);
    // QTEST compares with the named column of the current data row, so the value needs no QFETCH
    // before it.
    QTEST(page->layout()->contentsMargins().left(), "outerMargin");
    QTEST(page->layout()->contentsMargins().top(), "outerMargin");
    // Gives the layout time to settle before the positions are read.
    QTest::qWait(50);
    QFETCH(int, outerMargin);
    QFETCH(int, titleInset);
    // Margin and inset add up in both directions: 0 + 20 puts the title at (20, 20) up to 1300,
    // and 50 + 0 puts it at (50, 50) from 1301.
    QCOMPARE(page->title()->mapTo(page, QPoint(0, 0)), QPoint(outerMargin + titleInset, outerMargin + titleInset));
    const QRect selector = page->stateSelector()->geometry();
    const QRect button = page->dateButton()->geometry();
    if (inRow) {
        QCOMPARE(selector.center().y(), button.center().y());
        QVERIFY(button.left() > selector.right());
    } else {
        // bottom() is the last row of pixels inside the selector, so this asks for at least 19
        // free pixels between the two controls.
        QVERIFY(button.top() >= selector.bottom() + 20);
        QCOMPARE(selector.width(), button.width());
    }
}

void UsuarioSinRoleViewTest::searchBoxHighlight_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("highlighted");
    QTest::newRow("nothing") << QStringList{} << false;
    QTest::newRow("pointer over") << QStringList{"enter"} << true;
    QTest::newRow("pointer over and out") << QStringList{"enter", "leave"} << false;
    QTest::newRow("focus") << QStringList{"focus"} << true;
    // The latest event decides, not the sum of pointer and focus: here the box still has the
    // focus, yet the leaving pointer ends the highlight. In the next row the pointer is still over
    // it, yet losing the focus does the same.
    QTest::newRow("focus, then pointer leaves") << QStringList{"focus", "enter", "leave"} << false;
    QTest::newRow("pointer over, focus lost") << QStringList{"enter", "focus", "blur"} << false;
    QTest::newRow("pointer out, then focus") << QStringList{"enter", "leave", "focus"} << true;
}

// Replays a list of pointer and focus events on a box of its own, without the page or the backend.
void UsuarioSinRoleViewTest::searchBoxHighlight()
{
    QFETCH(QStringList, events);
    QWidget root;
    // A second field to hold the focus, so that the box starts without it and "blur" has somewhere
    // to move it.
    auto* other = new QLineEdit(&root);
    QStringList typed;
    auto* search = new SearchText([&typed](const QString& text) { typed << text; }, &root);
    search->move(0, 40);
    root.resize(400, 120);
    root.show();
    root.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&root));
    other->setFocus();
    for (const QString& event : std::as_const(events)) {
        if (event == QLatin1String("enter")) {
            // The event is sent straight to the widget, so the result does not depend on where the
            // real pointer is and is ready when sendEvent() returns.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(search, &enter);
        } else if (event == QLatin1String("leave")) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(search, &leave);
        } else if (event == QLatin1String("focus")) {
            search->lineEdit()->setFocus();
        } else {
            other->setFocus();
        }
    }
    QTEST(search->highlighted(), "highlighted");
    QCOMPARE(search->borderColor(), search->highlighted() ? QColor(0x13, 0x6C, 0xFC) : QColor(Qt::transparent));
    QCOMPARE(search->lineEdit()->placeholderText(), QStringLiteral("Buscar"));
    QTest::keyClicks(search->lineEdit(), QStringLiteral("ab"));
    // The callback gets the whole text after each keystroke and not just the new letter.
    QCOMPARE(typed, (QStringList{"a", "ab"}));
}

// Supplies main() with the application object the widgets need. The test class is declared in a
// source file, so its moc output is included right after.
QTEST_MAIN(UsuarioSinRoleViewTest)
#include "tst_admin_page.moc"
