// The hosts page, its host cards, the delete confirmation and the host editor, offscreen against
// the real reference backend.

#include "api/restApi.h"
#include "models/AppError.h"
#include "providers/AuthProvider.h"
#include "providers/HostSignIn.h"
#include "providers/SessionManager.h"
#include "providers/sshConexionProvider.h"
#include "providers/TerminalProvider.h"
#include "services/FileChooser.h"
#include "services/HostLocalSettings.h"
#include "ui/dialogs/ConexionModal.h"
#include "ui/dialogs/DeleteHostDialog.h"
#include "ui/dialogs/HostSignInFields.h"
#include "ui/pages/DashboardView.h"
#include "ui/theme/AppTheme.h"
#include "ui/widgets/buttons/CustomFilledButton.h"
#include "ui/widgets/buttons/CustomIconButton.h"
#include "ui/widgets/buttons/PasswordToggle.h"
#include "ui/widgets/cards/HostCard.h"
#include "ui/widgets/cards/WhiteCard.h"
#include "ui/widgets/inputs/CustomInputField.h"

#include "../session/SessionTestKit.h"
#include "HostsBackend.h"
#include "TabWalk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Field = ConexionModal::Field;
using Method = HostSignInFields::Method;

// The desktop's file chooser as a user answers it: this one file.
class ChosenFile : public FileChooser {
public:
    // The path is taken by value and moved into the member, so the chooser keeps its own copy for
    // as long as it stays installed.
    explicit ChosenFile(QString path) : m_path(std::move(path)) {}
    // Answers at once with the stored path, without a dialog, so a click on the key chooser in the
    // editor finishes inside the same call and the field can be checked on the next line.
    std::optional<QString> chooseFile() override { return m_path; }
    std::optional<QString> chooseFolder() override { return std::nullopt; }
    ExistingFile askAboutExisting(const QString&) override { return ExistingFile::Cancel; }

private:
    QString m_path;
};

// A tick is clicked on its box, at the left, not in the empty width the layout gives it.
void clickTick(QCheckBox* box)
{
    // QTest clicks the middle of a widget when it gets no point, and on a stretched check box the
    // middle can lie beyond the label, where a click does not toggle it. The point is 8 px from
    // the left and halfway down: for a box 20 px high, (8, 10).
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Both values are searched for as substrings in the page's texts. No name, address or label used
// in these tests contains either of them, so a match cannot come from ordinary text.
const QString secretPassword = QStringLiteral("clave-secreta-9");
const QString secretUser = QStringLiteral("usuario-unico-7");

// Every text a widget tree shows or carries for assistive tools.
QStringList textsOf(QWidget* root)
{
    QStringList texts;
    // findChildren goes through the whole tree below the root, hidden widgets included, but not
    // the root itself: a tooltip or title set on the root is not collected.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        texts << widget->toolTip() << widget->accessibleName() << widget->windowTitle();
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        // text() gives the real content even when the echo mode masks it, while displayText()
        // gives what is drawn, so a password sitting behind dots is still found.
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            texts << edit->text() << edit->displayText();
    }
    // Most widgets have no tooltip, accessible name or title, so the empty strings are dropped to
    // leave a list that reads well when a check prints it.
    texts.removeAll(QString());
    return texts;
}

// Picks the record by its id, so a test does not rely on the order of the server's list. When no
// record matches, the result is an empty object whose fields read as empty strings, and a
// comparison with an expected name then fails instead of passing unnoticed.
QJsonObject hostOnServer(const QJsonArray& hosts, const QString& id)
{
    for (const QJsonValue& host : hosts) {
        if (host[QStringLiteral("_id")].toString() == id)
            return host.toObject();
    }
    return {};
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before and cleanup()
// after each test function. A slot whose name ends in _data is not a test: it fills the table for
// the function of the same name, which then runs once per row, again with its own init() and
// cleanup().
class TestHostsPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void emptyListShowsTheButtonOnly();
    void listAskedForWhenFirstShownOnly();
    void cardsShowNameAndAddressOnly();
    void cardsWrapCentredWithTheWideMargin_data();
    void cardsWrapCentredWithTheWideMargin();
    void singleClickDoesNothingDoubleClickOpens();
    void deleteAsksFirst();
    void failedDeleteKeepsTheDialogOpen();
    void editorStartsFromItsMode_data();
    void editorStartsFromItsMode();
    void editorPanelFollowsTheWindow_data();
    void editorPanelFollowsTheWindow();
    void editorCreatesThenEdits();
    void refusedPortKeepsTheForm_data();
    void refusedPortKeepsTheForm();
    void closingTheEditorSendsNothing_data();
    void closingTheEditorSendsNothing();
    void editorKeepsTheKeyboardInside_data();
    void editorKeepsTheKeyboardInside();
    void failedSaveKeepsTheForm();
    void editorKeepsSignInWhereItBelongs();

private:
    // A window of `width` holding a fresh hosts page, after its first load has answered.
    DashboardView* showPage(int width, int height = 800);
    // Searches below the window, so it gives null before a window exists and when no editor is
    // open. The tests wait for a closed editor to be destroyed before they open another, which
    // keeps this from finding the old one.
    ConexionModal* openedEditor() const { return m_window ? m_window->findChild<ConexionModal*>() : nullptr; }
    DeleteHostDialog* openedDeleteDialog() const
    {
        return m_window ? m_window->findChild<DeleteHostDialog*>() : nullptr;
    }
    // Cards are drawn from an answer that arrives later, so the count is polled while events run.
    // It waits for exactly this many cards and gives false when the wait runs out, which is why
    // callers wrap it in QVERIFY.
    bool waitForCards(DashboardView* page, int count)
    {
        return HostsBackend::waitUntil([&] { return page->cards().size() == count; });
    }

    // One server serves the whole run, so its hosts would carry over from one test to the next if
    // cleanup() did not delete them.
    HostsBackend m_backend;
    // The page receives the catalogue and the session manager by reference, so both must outlive
    // the window that owns the page. These objects are made anew for each test, unlike the
    // backend.
    std::unique_ptr<sshConexionProvider> m_catalogue;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<QWidget> m_window;
    // Neither recorder is handed to the page. The tests read from them afterwards which routes
    // were asked for and which success and error messages were shown.
    std::unique_ptr<RecordingNavigator> m_navigator;
    std::unique_ptr<RecordingNotices> m_notices;
};

// Runs once, before everything else. If the backend does not start, the failed check here makes Qt
// Test skip all the test functions, so a missing server gives one clear error instead of a row of
// timeouts.
void TestHostsPage::initTestCase()
{
    AppTheme::apply();
    QVERIFY2(m_backend.start(), qPrintable(m_backend.errorString()));
}

// Fresh objects for each test and each data row, so that sessions, recorded routes and notices
// start empty. Checks such as "exactly one success message" depend on this.
void TestHostsPage::init()
{
    m_catalogue = std::make_unique<sshConexionProvider>();
    m_sessions = std::make_unique<SessionManager>();
    m_navigator = std::make_unique<RecordingNavigator>();
    m_notices = std::make_unique<RecordingNotices>();
}

void TestHostsPage::cleanup()
{
    // The window goes first because it owns the page, and the page refers to the session manager
    // and the catalogue, which are released right after it.
    m_window.reset();
    m_sessions.reset();
    m_catalogue.reset();
    m_navigator.reset();
    m_notices.reset();
    // Deletes through the plain REST call, since the catalogue is already gone by now. Each
    // request is waited for before the next, so the following test starts with an empty list on
    // the server.
    for (const QJsonValue& host : m_backend.hostsOnServer())
        HostsBackend::waitFor(restApi::httpDelete(QStringLiteral("/host/") + host[QStringLiteral("_id")].toString()));
}

// Builds the window, puts the page in it, shows it and waits for the first listing. Gives null
// when the window is not exposed or the catalogue does not announce a change in time, so callers
// check the result before using it. Hosts that a test wants in the first listing must be created
// before this call.
DashboardView* TestHostsPage::showPage(int width, int height)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(width, height);
    auto* column = new QVBoxLayout(m_window.get());
    // Without margins the page is exactly as wide as the window, and the tests of widths can
    // reason in window pixels.
    column->setContentsMargins(0, 0, 0, 0);
    // The spy is attached before the page is built and shown. Attached later, it could miss the
    // announcement of the first load, and the wait below would run out.
    QSignalSpy loaded(m_catalogue.get(), &sshConexionProvider::changed);
    auto* page = new DashboardView(*m_sessions, *m_catalogue, m_backend.auth());
    // Adding the page to the layout makes it a child of the window, which from then on owns and
    // deletes it.
    column->addWidget(page);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()) || !HostsBackend::waitUntil([&] { return loaded.count() > 0; }))
        return nullptr;
    // Lets the pending layout work run, so that positions and sizes are settled before a test
    // reads them.
    QApplication::processEvents();
    return page;
}

// The server has no hosts at this point, because cleanup() removed those of the test before. The
// first load has answered when showPage() returns, so the empty card list is the drawn answer and
// not a page still waiting.
void TestHostsPage::emptyListShowsTheButtonOnly()
{
    DashboardView* page = showPage(1000);
    QVERIFY(page);
    QVERIFY(page->cards().isEmpty());
    QVERIFY(page->newHostButton()->isVisible());
    QCOMPARE(page->newHostButton()->text(), QStringLiteral("Nuevo Host"));
    QVERIFY(textsOf(page).contains(QStringLiteral("Host View")));
    QVERIFY(page->card()->isVisible());
    // A null label means that the white card has no title of its own; the page's heading is a
    // separate text.
    QVERIFY(page->card()->titleLabel() == nullptr);
}

void TestHostsPage::listAskedForWhenFirstShownOnly()
{
    // Counts the listing requests in the server's own log, so it sees what was really sent and not
    // what the page believes it sent.
    const auto listings = [this] { return int(m_backend.process().log().count(QStringLiteral("GET /host/listar/"))); };
    m_backend.createHost(QStringLiteral("visible"), QStringLiteral("10.0.0.9"));
    // The log can already hold listings from earlier tests, so the checks compare with this
    // starting count and not with zero.
    const int before = listings();

    // A page built where nobody sees it (a route below the top one) asks for nothing.
    auto* page = new DashboardView(*m_sessions, *m_catalogue, m_backend.auth());
    // That something does not happen can only be shown by giving it time to happen, so this is a
    // fixed wait. The host created above also makes a stray load visible, since it would draw a
    // card.
    QTest::qWait(300);
    QCOMPARE(listings(), before);
    QVERIFY(page->cards().isEmpty());

    // Shown, it asks once and draws the answer.
    m_window = std::make_unique<QWidget>();
    m_window->resize(1000, 800);
    auto* column = new QVBoxLayout(m_window.get());
    column->addWidget(page);
    m_window->show();
    QVERIFY(waitForCards(page, 1));
    // Polled instead of compared once, because the log line can reach the test after the HTTP
    // answer that drew the card.
    QTRY_COMPARE(listings(), before + 1);

    // Moved into another frame, as when the sign-in frame gives way to the dashboard frame, it is
    // shown again without asking again.
    auto other = std::make_unique<QWidget>();
    // Adding the page to this second layout takes it out of the first window and makes it a child
    // of this one. The local pointer destroys both at the end of the function, still before
    // cleanup() releases the objects the page refers to.
    other->resize(1000, 800);
    (new QVBoxLayout(other.get()))->addWidget(page);
    // Changing the parent hides the page, and this shows it again. That second showing is what
    // must not start another listing.
    other->show();
    QVERIFY(QTest::qWaitForWindowExposed(other.get()));
    QTest::qWait(300);
    QVERIFY(page->isVisible());
    QCOMPARE(listings(), before + 1);
    QCOMPARE(page->cards().size(), 1);
}

// Compares the cards with the server's list, then searches the window's texts for the user and
// password, sends the hover events and examines the icon's pixels.
void TestHostsPage::cardsShowNameAndAddressOnly()
{
    m_backend.createHost(QStringLiteral("Servidor web"), QStringLiteral("192.168.10.20"));
    m_backend.createHost(QStringLiteral("Base de datos"), QStringLiteral("db.example.org"));
    DashboardView* page = showPage(1000);
    QVERIFY(page);
    QVERIFY(waitForCards(page, 2));

    // In the backend's order, each with its own name and address.
    const QJsonArray onServer = m_backend.hostsOnServer();
    for (int i = 0; i < 2; ++i) {
        HostCard* card = page->cards().at(i);
        QCOMPARE(card->host()._id, onServer.at(i)[QStringLiteral("_id")].toString());
        // The labels are looked up by object name, so renaming hostName or hostAddress in the card
        // gives a null pointer here and not a failed comparison.
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("hostName"))->text(), card->host().nombre);
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("hostAddress"))->text(), card->host().direccionip);
        QCOMPARE(card->width(), HostCard::cardWidth);
        QCOMPARE(card->cursor().shape(), Qt::PointingHandCursor);
    }
    // Neither the SSH user nor the password is anywhere on the page.
    for (const QString& text : textsOf(m_window.get())) {
        // Looks for a substring, so the value is also caught inside a longer text such as a
        // tooltip that combines several fields.
        QVERIFY2(!text.contains(secretPassword), qPrintable(text));
        QVERIFY2(!text.contains(secretUser), qPrintable(text));
    }

    // The background follows the pointer.
    HostCard* card = page->cards().first();
    QCOMPARE(card->backgroundColor(), QColor(0xF1, 0xF7, 0xFF));
    // The enter and leave events are sent straight to the card, so the result does not depend on
    // where the real pointer happens to be.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(card, &enter);
    QVERIFY(card->isHovered());
    QCOMPARE(card->backgroundColor(), QColor(0xE6, 0xF2, 0xFF));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(card, &leave);
    QVERIFY(!card->isHovered());
    QCOMPARE(card->backgroundColor(), QColor(0xF1, 0xF7, 0xFF));

    // The icon is the record's picture, in the accent blue.
    const QImage icon =
        HostCard::hostIcon(QStringLiteral("assets/icons/server.svg"), 60, QColor(0x21, 0x96, 0xF3)).toImage();
    // Counts the fully opaque pixels. The half-transparent ones along the edges are left out,
    // because their colour can be off by rounding while the shape itself is painted correctly.
    int blue = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QColor pixel = icon.pixelColor(x, y);
            if (pixel.alpha() == 255) {
                QCOMPARE(pixel.rgb(), QColor(0x21, 0x96, 0xF3).rgb());
                ++blue;
            }
        }
    }
    // Without this count an empty image would pass, as the loop would have nothing to compare. If
    // the image is 60 by 60, this asks for more than 200 of 3600 pixels.
    QVERIFY(blue > 200);
}

// The rows 1300 and 1301 stand on both sides of the edge where the margin changes from 0 to 50, so
// a comparison that is off by one pixel fails in one of them.
void TestHostsPage::cardsWrapCentredWithTheWideMargin_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("margin");
    QTest::newRow("600") << 600 << 0;
    QTest::newRow("1000") << 1000 << 0;
    QTest::newRow("1300, still narrow") << 1300 << 0;
    QTest::newRow("1301, wide") << 1301 << 50;
    QTest::newRow("1400") << 1400 << 50;
}

// Creates the seven hosts before the page, so that the first listing brings them all, and then
// checks the layout from the cards' geometry alone: the gaps, the centring and the number of rows.
void TestHostsPage::cardsWrapCentredWithTheWideMargin()
{
    QFETCH(int, windowWidth);
    QFETCH(int, margin);
    for (int i = 1; i <= 7; ++i)
        m_backend.createHost(QStringLiteral("Host %1").arg(i), QStringLiteral("10.0.0.%1").arg(i));
    DashboardView* page = showPage(windowWidth);
    QVERIFY(page);
    QVERIFY(waitForCards(page, 7));
    QApplication::processEvents();

    QCOMPARE(page->pageMargin(), margin);
    QCOMPARE(page->card()->geometry().left(), margin);

    // Group the cards into rows by their top edge; each row is centred with 10 px between cards.
    QWidget* area = page->cards().first()->parentWidget();
    // QMap keeps its keys sorted, so the rows come out from top to bottom. Within a row the
    // rectangles stand in the order of cards(), which the gap check below expects to be from left
    // to right.
    QMap<int, QList<QRect>> rows;
    for (HostCard* card : page->cards())
        rows[card->geometry().top()].append(card->geometry());
    // A row of n cards has n - 1 gaps, so one gap is added to the width before dividing. If a card
    // were 300 wide with a gap of 10, an area of 920 would give 930 / 310 = 3 and one of 919 would
    // give 2. The lower bound of 1 covers an area narrower than a card.
    const int perRow =
        std::max(1, (area->width() + DashboardView::cardGap) / (HostCard::cardWidth + DashboardView::cardGap));
    int placed = 0;
    for (const QList<QRect>& row : rows) {
        QVERIFY(row.size() <= perRow);
        // QRect::right() is the last pixel inside the rectangle, left + width - 1, hence the extra
        // - 1. A card at 0 that is 100 wide ends at 99; with the next one at 110 the gap is 110 -
        // 99 - 1 = 10.
        for (qsizetype i = 1; i < row.size(); ++i)
            QCOMPARE(row.at(i).left() - row.at(i - 1).right() - 1, DashboardView::cardGap);
        const int leftSpace = row.first().left();
        const int rightSpace = area->width() - row.last().right() - 1;
        // An odd remainder cannot be split evenly: 81 spare pixels become 40 and 41, so a
        // difference of one is accepted.
        QVERIFY2(qAbs(leftSpace - rightSpace) <= 1,
                 qPrintable(QStringLiteral("%1 vs %2").arg(leftSpace).arg(rightSpace)));
        placed += int(row.size());
    }
    QCOMPARE(placed, 7);
    // Every row but the last is full.
    QCOMPARE(int(rows.size()), (7 + perRow - 1) / perRow);
}

// Clicks once and finds nothing changed, then double-clicks and checks both effects: a session
// registered under the host's id, and one navigation to that host's route.
void TestHostsPage::singleClickDoesNothingDoubleClickOpens()
{
    const QString id = m_backend.createHost(QStringLiteral("Abrir"), QStringLiteral("10.9.9.9"));
    DashboardView* page = showPage(1000);
    QVERIFY(page);
    QVERIFY(waitForCards(page, 1));
    HostCard* card = page->cards().first();

    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(100, 20));
    QApplication::processEvents();
    QVERIFY(m_sessions->openHostIds().isEmpty());
    QVERIFY(m_sessions->terminals().isEmpty());
    QVERIFY(m_navigator->calls.isEmpty());

    // The route ends with the owner's id, here the user signed in at the test backend, as that
    // user's hosts are the ones listed.
    const QString route = QStringLiteral("replace /dashboard/host/%1/owner/%2").arg(id, m_backend.userId());
    QTest::mouseDClick(card, Qt::LeftButton, {}, QPoint(100, 20));
    QCOMPARE(m_sessions->openHostIds(), QStringList{id});
    QVERIFY(m_sessions->terminals().contains(id));
    const TerminalProviderRef session = m_sessions->terminal(id);
    // Opening a host registers a session but does not connect it yet.
    QVERIFY(!session->isConnected());
    QCOMPARE(m_navigator->calls, QStringList{route});

    // Opening it again neither adds it twice nor replaces its session.
    QTest::mouseDClick(card, Qt::LeftButton, {}, QPoint(100, 20));
    QCOMPARE(m_sessions->openHostIds(), QStringList{id});
    // The session taken after the first opening is compared with the current one, so a replacement
    // would show even though the list of ids still looks the same.
    QCOMPARE(m_sessions->terminal(id), session);
    QCOMPARE(m_navigator->calls, (QStringList{route, route}));
}

// Cancels first and accepts afterwards on the same page, which also shows that a cancelled dialog
// does not get in the way of the next one.
void TestHostsPage::deleteAsksFirst()
{
    m_backend.createHost(QStringLiteral("Queda"), QStringLiteral("10.0.0.1"));
    m_backend.createHost(QStringLiteral("Se va"), QStringLiteral("10.0.0.2"));
    DashboardView* page = showPage(1000);
    QVERIFY(page);
    QVERIFY(waitForCards(page, 2));

    // "Cancelar" leaves everything as it was.
    QTest::mouseClick(page->cards().at(1)->deleteButton(), Qt::LeftButton);
    // QPointer turns null when the dialog is destroyed, which lets the test wait for the closing
    // without touching a deleted object.
    QPointer<DeleteHostDialog> dialog = openedDeleteDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    const QStringList texts = textsOf(dialog);
    QVERIFY(texts.contains(QStringLiteral("Eliminar Host")));
    QVERIFY(texts.contains(QStringLiteral("¿Está seguro de eliminar el host?")));
    QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancelar"));
    QCOMPARE(dialog->acceptButton()->text(), QStringLiteral("Aceptar"));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    QVERIFY(HostsBackend::waitUntil([&] { return dialog.isNull(); }));
    // The server is asked directly, so this holds even if the page were showing an old list.
    QCOMPARE(m_backend.hostsOnServer().size(), 2);
    QCOMPARE(page->cards().size(), 2);
    QVERIFY(m_notices->successes.isEmpty() && m_notices->errors.isEmpty());

    // "Aceptar" deletes, closes and says so; the card leaves with the reload.
    const QString goneId = page->cards().at(1)->host()._id;
    QTest::mouseClick(page->cards().at(1)->deleteButton(), Qt::LeftButton);
    dialog = openedDeleteDialog();
    QVERIFY(dialog);
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    QVERIFY(HostsBackend::waitUntil([&] { return dialog.isNull(); }));
    QCOMPARE(m_notices->successes, QStringList{QStringLiteral("Eliminado correctamente")});
    // The dialog closes before the reloaded list is necessarily drawn, so the single remaining
    // card has to be waited for separately.
    QVERIFY(waitForCards(page, 1));
    QVERIFY(page->cards().first()->host()._id != goneId);
    QCOMPARE(m_backend.hostsOnServer().size(), 1);
    QVERIFY(m_notices->errors.isEmpty());
}

// The host is removed behind the page's back, through a REST call that does not pass through the
// catalogue. The card and the open dialog therefore still refer to it when "Aceptar" is clicked,
// and the server's refusal must not close the dialog.
void TestHostsPage::failedDeleteKeepsTheDialogOpen()
{
    const QString id = m_backend.createHost(QStringLiteral("Fantasma"), QStringLiteral("10.0.0.3"));
    DashboardView* page = showPage(1000);
    QVERIFY(page);
    QVERIFY(waitForCards(page, 1));
    QTest::mouseClick(page->cards().first()->deleteButton(), Qt::LeftButton);
    QPointer<DeleteHostDialog> dialog = openedDeleteDialog();
    QVERIFY(dialog);

    // Somebody else deleted it meanwhile: the backend refuses the second delete.
    QVERIFY(HostsBackend::waitFor(restApi::httpDelete(QStringLiteral("/host/") + id)));
    QTest::mouseClick(dialog->acceptButton(), Qt::LeftButton);
    QVERIFY(HostsBackend::waitUntil([&] { return !m_notices->errors.isEmpty(); }));
    // The notice has arrived; this extra time lets a second notice or a late closing show itself
    // before the checks below.
    QTest::qWait(200);
    QCOMPARE(m_notices->errors.size(), 1);
    // The notice must give a reason of its own and not the generic text.
    QVERIFY(m_notices->errors.first() != QLatin1String("Error desconocido"));
    QVERIFY(m_notices->successes.isEmpty());
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
}

void TestHostsPage::editorStartsFromItsMode_data()
{
    QTest::addColumn<bool>("edit");
    QTest::newRow("create, from \"Nuevo Host\"") << false;
    QTest::newRow("edit, from a card") << true;
}

// Runs the same checks for a new host and for an existing one. Only the expected field values
// depend on the mode; labels, icon, password eye and button are the same in both.
void TestHostsPage::editorStartsFromItsMode()
{
    QFETCH(bool, edit);
    m_backend.createHost(QStringLiteral("Editable"), QStringLiteral("172.16.0.5"));
    DashboardView* page = showPage(1000);
    QVERIFY(page);
    QVERIFY(waitForCards(page, 1));
    // Copied by value, so the expected values stay valid whatever happens to the card later in the
    // test.
    const Conexiones host = page->cards().first()->host();

    if (edit)
        QTest::mouseClick(page->cards().first()->editButton(), Qt::LeftButton);
    else
        QTest::mouseClick(page->newHostButton(), Qt::LeftButton);
    ConexionModal* modal = openedEditor();
    QVERIFY(modal);
    QVERIFY(modal->isVisible());
    QCOMPARE(modal->isEditMode(), edit);

    // A new host starts with empty fields except for the port, which is filled with 22. An edited
    // one starts with the record's values, the port turned from a number into text.
    const QList<QPair<Field, QString>> expected{
        {Field::Nombre, edit ? host.nombre : QString()},
        {Field::Direccionip, edit ? host.direccionip : QString()},
        {Field::Port, edit ? QString::number(host.port) : QStringLiteral("22")},
        {Field::Usuario, edit ? host.usuario : QString()},
        {Field::Password, edit ? host.password : QString()},
    };
    // Checks both the text in the field and the editor's own value(), since the second is what
    // other code reads from the editor.
    for (const auto& [field, value] : expected) {
        QCOMPARE(modal->field(field)->text(), value);
        QCOMPARE(modal->value(field), value);
    }
    const QList<QPair<Field, QStringList>> decorations{
        {Field::Nombre, {QStringLiteral("Nombre"), QStringLiteral("Nombre de la conexion")}},
        {Field::Direccionip, {QStringLiteral("Direccion ip / Dominio host"), QStringLiteral("IP / Dominio")}},
        {Field::Port, {QStringLiteral("Puerto"), QStringLiteral("Puerto del host")}},
        {Field::Usuario, {QStringLiteral("Usuario"), QStringLiteral("Nombre del usuario")}},
        {Field::Password, {QStringLiteral("Password"), QStringLiteral("Password del usuario")}},
    };
    for (const auto& [field, texts] : decorations) {
        QCOMPARE(modal->field(field)->decoration().labelText, texts.at(0));
        QCOMPARE(modal->field(field)->decoration().hintText, texts.at(1));
    }

    // The five icons in their order, the record's (or the server icon) chosen.
    QComboBox* icons = modal->iconSelector();
    QCOMPARE(icons->count(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(icons->itemData(i).toString(), ConexionModal::iconPaths().at(i));
    QCOMPARE(ConexionModal::iconPaths(),
             (QStringList{"assets/icons/sound_file.svg", "assets/icons/server.svg", "assets/icons/excel_file.svg",
                          "assets/icons/windows.svg", "assets/icons/ubuntu.svg"}));
    // The same icon is expected in both modes: it is the default for a new host and also the one
    // stored for the host created above. It is second in the list, hence index 1.
    QCOMPARE(modal->img(), QStringLiteral("assets/icons/server.svg"));
    QCOMPARE(icons->currentIndex(), 1);
    QCOMPARE(icons->iconSize(), QSize(24, 24));

    // The password starts hidden; the eye shows it and back.
    QLineEdit* password = modal->field(Field::Password)->lineEdit();
    // The echo mode and the drawn eye are checked together after each click, so the two cannot
    // drift apart: closed eye while masked, open eye while readable.
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QVERIFY(!modal->eyeButton()->showsOpenEye());
    QTest::mouseClick(modal->eyeButton(), Qt::LeftButton);
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    QVERIFY(modal->eyeButton()->showsOpenEye());
    QTest::mouseClick(modal->eyeButton(), Qt::LeftButton);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QVERIFY(!modal->eyeButton()->showsOpenEye());

    QCOMPARE(modal->saveButton()->text(), QStringLiteral("Guardar"));
    QVERIFY(!modal->saveButton()->hasIcon());
}

// The rows 699 and 700 stand on both sides of the edge between a panel that fills the window and
// one that is 350 wide at the side.
void TestHostsPage::editorPanelFollowsTheWindow_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("panelWidth");
    QTest::newRow("699: full width") << 699 << 699;
    QTest::newRow("700: side panel") << 700 << 350;
    QTest::newRow("1400: side panel") << 1400 << 350;
}

void TestHostsPage::editorPanelFollowsTheWindow()
{
    QFETCH(int, windowWidth);
    QFETCH(int, panelWidth);
    DashboardView* page = showPage(windowWidth, 700);
    QVERIFY(page);
    QTest::mouseClick(page->newHostButton(), Qt::LeftButton);
    ConexionModal* modal = openedEditor();
    QVERIFY(modal);
    // The editor itself covers the whole window, and the panel is only a part of it. That is why a
    // click beside the panel reaches the editor and not the page behind.
    QCOMPARE(modal->geometry(), m_window->rect());
    // The panel sits against the right edge: in a window of 1400 it starts at 1400 - 350 = 1050,
    // and in one of 699 it starts at 0.
    QCOMPARE(modal->panel()->geometry(), QRect(windowWidth - panelWidth, 0, panelWidth, 700));

    // It follows the window across the edge.
    m_window->resize(windowWidth >= 700 ? 699 : 700, 650);
    QApplication::processEvents();
    // Each row is resized to the other side of the edge. The wide ones shrink to 699 and get the
    // full width; the one of 699 grows to 700 and gets a panel of 350 that starts at 350.
    const int followed = windowWidth >= 700 ? 699 : 350;
    QCOMPARE(modal->panel()->geometry(), QRect(m_window->width() - followed, 0, followed, 650));
}

// Follows one host through both modes: typed in as a new one, read back from the server field by
// field, then opened from its card and renamed. The edit must leave alone what was not touched, so
// the port and the owner are checked again at the end.
void TestHostsPage::editorCreatesThenEdits()
{
    DashboardView* page = showPage(1000);
    QVERIFY(page);
    QTest::mouseClick(page->newHostButton(), Qt::LeftButton);
    QPointer<ConexionModal> modal = openedEditor();
    QVERIFY(modal);
    QTest::keyClicks(modal->field(Field::Nombre)->lineEdit(), QStringLiteral("Nuevo servidor"));
    QTest::keyClicks(modal->field(Field::Direccionip)->lineEdit(), QStringLiteral("10.20.30.40"));
    // The port starts as 22, and typing is added at its end: without clearing, the field would
    // hold 222200.
    modal->field(Field::Port)->lineEdit()->clear();
    QTest::keyClicks(modal->field(Field::Port)->lineEdit(), QStringLiteral("2200"));
    QTest::keyClicks(modal->field(Field::Usuario)->lineEdit(), QStringLiteral("deploy"));
    QTest::keyClicks(modal->field(Field::Password)->lineEdit(), QStringLiteral("pw-nueva"));
    // The selector starts on index 1, so three presses of Down lead to index 4, the last icon.
    QComboBox* icons = modal->iconSelector();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(icons, Qt::Key_Down);
    QCOMPARE(modal->img(), QStringLiteral("assets/icons/ubuntu.svg"));
    QCOMPARE(modal->value(Field::Port), QStringLiteral("2200"));

    QTest::mouseClick(modal->saveButton(), Qt::LeftButton);
    // The editor destroys itself once the save has succeeded, so a null pointer here stands for
    // the finished request as well as for the closed panel.
    QVERIFY(HostsBackend::waitUntil([&] { return modal.isNull(); }));
    QCOMPARE(m_notices->successes, QStringList{QStringLiteral("Creado Exitosamente!")});
    QVERIFY(waitForCards(page, 1));
    const QJsonArray created = m_backend.hostsOnServer();
    QCOMPARE(created.size(), 1);
    const QJsonObject host = created.first().toObject();
    QCOMPARE(host[QStringLiteral("nombre")].toString(), QStringLiteral("Nuevo servidor"));
    QCOMPARE(host[QStringLiteral("direccionip")].toString(), QStringLiteral("10.20.30.40"));
    // toInt() gives 0 for a JSON string, so this also shows that the port is stored as a number.
    QCOMPARE(host[QStringLiteral("port")].toInt(), 2200);
    QCOMPARE(host[QStringLiteral("usuario")].toString(), QStringLiteral("deploy"));
    QCOMPARE(host[QStringLiteral("password")].toString(), QStringLiteral("pw-nueva"));
    QCOMPARE(host[QStringLiteral("img")].toString(), QStringLiteral("assets/icons/ubuntu.svg"));
    QCOMPARE(host[QStringLiteral("owner")].toString(), m_backend.userId());
    // A host of the password alone goes as it always did.
    QVERIFY(!host.contains(QStringLiteral("metodosAuth")));

    // Edit it from its card: the record's owner goes along, so the reload lists the owner's hosts.
    QTest::mouseClick(page->cards().first()->editButton(), Qt::LeftButton);
    modal = openedEditor();
    QVERIFY(modal);
    QCOMPARE(modal->owner(), m_backend.userId());
    // Everything is selected first, so that typing replaces the old name instead of adding to it.
    modal->field(Field::Nombre)->lineEdit()->selectAll();
    QTest::keyClicks(modal->field(Field::Nombre)->lineEdit(), QStringLiteral("Renombrado"));
    QTest::mouseClick(modal->saveButton(), Qt::LeftButton);
    QVERIFY(HostsBackend::waitUntil([&] { return modal.isNull(); }));
    // The list still holds the message of the creation, so only the newest entry is compared.
    QCOMPARE(m_notices->successes.last(), QStringLiteral("Actualizado Exitosamente!"));
    // There is one card before and after the reload, so the count alone would be true at once.
    // Waiting for the new name is what tells the redrawn card from the old one.
    QVERIFY(HostsBackend::waitUntil([&] {
        return page->cards().size() == 1 && page->cards().first()->host().nombre == QLatin1String("Renombrado");
    }));
    const QJsonObject edited = m_backend.hostsOnServer().first().toObject();
    QCOMPARE(edited[QStringLiteral("nombre")].toString(), QStringLiteral("Renombrado"));
    QCOMPARE(edited[QStringLiteral("port")].toInt(), 2200);
    QCOMPARE(edited[QStringLiteral("owner")].toString(), m_backend.userId());
    QVERIFY(m_notices->errors.isEmpty());
}

// The rows divide the refusals into two messages. Text that is not a whole number gets the first,
// including "22a", whose leading digits must not be accepted. Numbers outside 1 to 65535 get the
// second: 65536 is one too many, and -22 counts as a number out of range.
void TestHostsPage::refusedPortKeepsTheForm_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    const QString notANumber = QStringLiteral("El puerto debe ser un número");
    const QString outOfRange = QStringLiteral("El puerto debe estar entre 1 y 65535");
    QTest::newRow("letters") << QStringLiteral("abc") << notANumber;
    QTest::newRow("empty") << QString() << notANumber;
    QTest::newRow("digits then letters") << QStringLiteral("22a") << notANumber;
    QTest::newRow("above the range") << QStringLiteral("70000") << outOfRange;
    QTest::newRow("just above the range") << QStringLiteral("65536") << outOfRange;
    QTest::newRow("zero") << QStringLiteral("0") << outOfRange;
    QTest::newRow("negative") << QStringLiteral("-22") << outOfRange;
}

// Tries to save with a port that is refused and checks that nothing left the editor, then corrects
// the port in the same editor and saves. One host on the server at the end confirms that the first
// attempt created none.
void TestHostsPage::refusedPortKeepsTheForm()
{
    QFETCH(QString, port);
    QFETCH(QString, message);
    DashboardView* page = showPage(1000);
    QVERIFY(page);
    // QApplication::focusWidget() is null while no window is active, so the focus check further
    // down needs an active window.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTest::mouseClick(page->newHostButton(), Qt::LeftButton);
    QPointer<ConexionModal> modal = openedEditor();
    QVERIFY(modal);
    const QList<QPair<Field, QString>> typed{
        {Field::Nombre, QStringLiteral("Completo")},
        {Field::Direccionip, QStringLiteral("10.1.2.3")},
        {Field::Port, port},
        {Field::Usuario, QStringLiteral("ops")},
        {Field::Password, QStringLiteral("pw-completa")},
    };
    for (const auto& [field, text] : typed) {
        QLineEdit* edit = modal->field(field)->lineEdit();
        // Cleared for all fields because the port is already filled in. In the "empty" row no key
        // is pressed afterwards, which leaves the port blank.
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // Refused: nothing is sent, the panel stays with everything typed, the message stands beside
    // the port (and in the notice), and the keys go to the port.
    QSignalSpy announced(m_catalogue.get(), &sshConexionProvider::changed);
    QTest::mouseClick(modal->saveButton(), Qt::LeftButton);
    // The refusal itself needs no waiting; the pause gives a request sent by mistake the time to
    // reach the server.
    QTest::qWait(300);
    QVERIFY(modal);
    QVERIFY(modal->isVisible());
    for (const auto& [field, text] : typed)
        QCOMPARE(modal->field(field)->text(), text);
    QCOMPARE(modal->field(Field::Port)->errorText(), message);
    QVERIFY(modal->field(Field::Port)->findChild<QLabel*>(QStringLiteral("fieldError"))->isVisible());
    QCOMPARE(QApplication::focusWidget(), modal->field(Field::Port)->lineEdit());
    QCOMPARE(m_notices->errors, QStringList{message});
    // No announcement from the catalogue means that its list was neither changed nor loaded again.
    QCOMPARE(announced.count(), 0);
    QVERIFY(m_backend.hostsOnServer().isEmpty());

    // Fixed where the focus is, the message goes as the text is typed, and Enter saves.
    QLineEdit* portEdit = modal->field(Field::Port)->lineEdit();
    // Ctrl+A selects the refused text, so the next key replaces it.
    QTest::keyClick(portEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(portEdit, QStringLiteral("2200"));
    QVERIFY(!modal->field(Field::Port)->hasError());
    QTest::keyClick(portEdit, Qt::Key_Return);
    QVERIFY(HostsBackend::waitUntil([&] { return modal.isNull(); }));
    QCOMPARE(m_notices->successes, QStringList{QStringLiteral("Creado Exitosamente!")});
    const QJsonArray created = m_backend.hostsOnServer();
    QCOMPARE(created.size(), 1);
    QCOMPARE(created.first()[QStringLiteral("port")].toInt(), 2200);
    QCOMPARE(created.first()[QStringLiteral("nombre")].toString(), QStringLiteral("Completo"));
}

void TestHostsPage::closingTheEditorSendsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("X button") << QStringLiteral("x");
    QTest::newRow("tap outside the panel") << QStringLiteral("outside");
    QTest::newRow("Escape") << QStringLiteral("escape");
}

// The name and the icon are both changed before closing, so there is something to lose. The three
// ways of closing must give the same result: no request, no notice and the old record on the
// server.
void TestHostsPage::closingTheEditorSendsNothing()
{
    QFETCH(QString, how);
    const QString id = m_backend.createHost(QStringLiteral("Intacto"), QStringLiteral("10.0.0.7"));
    DashboardView* page = showPage(1000);
    QVERIFY(page);
    QVERIFY(waitForCards(page, 1));
    QTest::mouseClick(page->cards().first()->editButton(), Qt::LeftButton);
    QPointer<ConexionModal> modal = openedEditor();
    QVERIFY(modal);
    modal->field(Field::Nombre)->lineEdit()->selectAll();
    QTest::keyClicks(modal->field(Field::Nombre)->lineEdit(), QStringLiteral("Cambiado"));
    QTest::keyClick(modal->iconSelector(), Qt::Key_Down);

    QSignalSpy announced(m_catalogue.get(), &sshConexionProvider::changed);
    // The window is 1000 wide and the panel takes the rightmost 350, so it starts at 650. The
    // point at x = 20 is therefore well outside it, on the editor's own surface.
    if (how == QLatin1String("x"))
        QTest::mouseClick(modal->closeButton(), Qt::LeftButton);
    else if (how == QLatin1String("outside"))
        QTest::mouseClick(modal, Qt::LeftButton, {}, QPoint(20, 300));
    else
        QTest::keyClick(modal, Qt::Key_Escape);
    QVERIFY(HostsBackend::waitUntil([&] { return modal.isNull(); }));
    // A save sent while closing could still be under way once the editor is gone, so there is a
    // pause before the checks.
    QTest::qWait(300);

    // The spy was attached after the first load, so any announcement it counts would come from the
    // closing.
    QCOMPARE(announced.count(), 0);
    QVERIFY(m_notices->errors.isEmpty() && m_notices->successes.isEmpty());
    const QJsonObject host = hostOnServer(m_backend.hostsOnServer(), id);
    QCOMPARE(host[QStringLiteral("nombre")].toString(), QStringLiteral("Intacto"));
    QCOMPARE(host[QStringLiteral("img")].toString(), QStringLiteral("assets/icons/server.svg"));

    // Opened again, it starts from the record, not from what was typed.
    QTest::mouseClick(page->cards().first()->editButton(), Qt::LeftButton);
    QVERIFY(openedEditor());
    QCOMPARE(openedEditor()->value(Field::Nombre), QStringLiteral("Intacto"));
}

void TestHostsPage::editorKeepsTheKeyboardInside_data()
{
    QTest::addColumn<bool>("edit");
    QTest::newRow("create, from \"Nuevo Host\"") << false;
    QTest::newRow("edit, from a card") << true;
}

// Walks the focus with Tab and Shift+Tab and compares each stop with the expected ring. A host
// card and "Nuevo Host" stand behind the editor as places where the focus could escape to.
void TestHostsPage::editorKeepsTheKeyboardInside()
{
    QFETCH(bool, edit);
    m_backend.createHost(QStringLiteral("Detras"), QStringLiteral("10.0.0.9"));
    DashboardView* page = showPage(1000);
    QVERIFY(page);
    QVERIFY(waitForCards(page, 1));
    // Keyboard focus exists only in the active window, so the walk cannot begin before this one is
    // active.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    if (edit)
        QTest::mouseClick(page->cards().first()->editButton(), Qt::LeftButton);
    else
        QTest::mouseClick(page->newHostButton(), Qt::LeftButton);
    QPointer<ConexionModal> modal = openedEditor();
    QVERIFY(modal);
    // It opens with the keys on its first field.
    QCOMPARE(QApplication::focusWidget(), modal->field(Field::Nombre)->lineEdit());

    // Tab goes down the panel as it reads (the five fields, the three sign-in methods, "Guardar";
    // the key's fields hide while the key is not ticked; then round to the icon selector and the
    // X) and round again; Shift+Tab goes up. "Nuevo Host" and the cards behind are never reached.
    const QList<QWidget*> ring{modal->field(Field::Direccionip)->lineEdit(),
                               modal->field(Field::Port)->lineEdit(),
                               modal->field(Field::Usuario)->lineEdit(),
                               modal->field(Field::Password)->lineEdit(),
                               modal->signInFields()->methodBox(Method::Password),
                               modal->signInFields()->methodBox(Method::PublicKey),
                               modal->signInFields()->methodBox(Method::KeyboardInteractive),
                               modal->saveButton(),
                               modal->iconSelector(),
                               modal->closeButton(),
                               modal->field(Field::Nombre)->lineEdit()};
    // The ring has 11 stops, so this is 23 presses: two full rounds and one more, which shows that
    // the order repeats. The ring begins with the second field because the focus starts on the
    // first, and the walk ends on the address.
    const int presses = 2 * int(ring.size()) + 1;
    const QList<QWidget*> forward = tabWalk(presses);
    QVERIFY2(forward == expectedRing(ring, presses), qPrintable(describeHolders(forward)));
    // The same ring reversed begins with the name, which is one step up from the address where the
    // forward walk ended. After 23 presses the focus is on the name again, as the check below
    // expects.
    QList<QWidget*> upward(ring.rbegin(), ring.rend());
    const QList<QWidget*> backward = tabWalk(presses, false);
    QVERIFY2(backward == expectedRing(upward, presses), qPrintable(describeHolders(backward)));

    // Typing goes where the keys put the focus: two presses on from the name is the port.
    QCOMPARE(QApplication::focusWidget(), modal->field(Field::Nombre)->lineEdit());
    tabWalk(2);
    QLineEdit* port = modal->field(Field::Port)->lineEdit();
    QCOMPARE(QApplication::focusWidget(), port);
    QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(port, QStringLiteral("2222"));
    QCOMPARE(modal->value(Field::Port), QStringLiteral("2222"));
    QTest::keyClick(port, Qt::Key_Escape);
    QVERIFY(HostsBackend::waitUntil([&] { return modal.isNull(); }));
    QVERIFY(m_notices->errors.isEmpty() && m_notices->successes.isEmpty());
}

// Deletes the host on the server while its editor is open, so the save is refused. The editor must
// stay with the typed name, show the reason in the panel and raise one notice with the same text.
void TestHostsPage::failedSaveKeepsTheForm()
{
    const QString id = m_backend.createHost(QStringLiteral("Borrado"), QStringLiteral("10.0.0.8"));
    DashboardView* page = showPage(1000);
    QVERIFY(page);
    QVERIFY(waitForCards(page, 1));
    QTest::mouseClick(page->cards().first()->editButton(), Qt::LeftButton);
    QPointer<ConexionModal> modal = openedEditor();
    QVERIFY(modal);
    QLineEdit* nombre = modal->field(Field::Nombre)->lineEdit();
    nombre->selectAll();
    QTest::keyClicks(nombre, QStringLiteral("Sin perder"));

    // The host is gone from the server, so the backend refuses the change.
    QVERIFY(HostsBackend::waitFor(restApi::httpDelete(QStringLiteral("/host/") + id)));
    QTest::mouseClick(modal->saveButton(), Qt::LeftButton);
    // The pointer is tested first because the editor could close during the wait. The condition
    // then stays false and the test fails on the timeout, without reading a destroyed object.
    QVERIFY(HostsBackend::waitUntil([&] { return modal && modal->saveError()->isVisible(); }));
    QVERIFY(modal->isVisible());
    QCOMPARE(modal->value(Field::Nombre), QStringLiteral("Sin perder"));
    QCOMPARE(modal->field(Field::Direccionip)->text(), QStringLiteral("10.0.0.8"));
    // The catalogue's notice and the panel tell the same text.
    QVERIFY(HostsBackend::waitUntil([&] { return !m_notices->errors.isEmpty(); }));
    // Comparing the whole list also proves that there was exactly one notice.
    QCOMPARE(m_notices->errors, QStringList{modal->saveError()->text()});
    QVERIFY(modal->saveError()->text() != QLatin1String("Error desconocido"));
    QVERIFY(m_notices->successes.isEmpty());
}

// Takes one host through four states: key only, nothing ticked, password only, and all three
// methods until it is deleted. After each save it checks the server's record and the local
// settings stored under the host's id.
void TestHostsPage::editorKeepsSignInWhereItBelongs()
{
    // The methods travel in the record; the key file and the agent socket stay on this machine.
    const QString keyPath = QStringLiteral("/home/alguien/.ssh/id_ed25519");
    // The chooser is installed for the whole process and not for this editor, so it is taken out
    // again at the end of the test.
    FileChooser::install(std::make_shared<ChosenFile>(keyPath));
    DashboardView* page = showPage(1000);
    QVERIFY(page);
    QTest::mouseClick(page->newHostButton(), Qt::LeftButton);
    QPointer<ConexionModal> modal = openedEditor();
    QVERIFY(modal);
    HostSignInFields* signIn = modal->signInFields();
    QVERIFY(signIn->methodBox(Method::Password)->isChecked());
    QVERIFY(!signIn->methodBox(Method::PublicKey)->isChecked());
    QVERIFY(!signIn->methodBox(Method::KeyboardInteractive)->isChecked());
    QVERIFY(!signIn->keyFileField()->isVisible());
    QTest::keyClicks(modal->field(Field::Nombre)->lineEdit(), QStringLiteral("Con clave"));
    QTest::keyClicks(modal->field(Field::Direccionip)->lineEdit(), QStringLiteral("10.1.2.3"));
    QTest::keyClicks(modal->field(Field::Usuario)->lineEdit(), QStringLiteral("ana"));
    // A key-only host: no password typed, the password method let go.
    clickTick(signIn->methodBox(Method::PublicKey));
    // The password method is ticked by default in a new host, so this click unticks it and leaves
    // the key as the only method.
    clickTick(signIn->methodBox(Method::Password));
    QVERIFY(signIn->keyFileField()->isVisible());
    QVERIFY(signIn->agentSocketField()->lineEdit()->placeholderText().contains(QStringLiteral("$SSH_AUTH_SOCK")));
    // The click ends in ChosenFile::chooseFile(), so the key path is in the field as soon as it
    // returns.
    QTest::mouseClick(signIn->chooseKeyButton(), Qt::LeftButton);
    QCOMPARE(signIn->keyFileField()->text(), keyPath);
    QTest::keyClicks(signIn->agentSocketField()->lineEdit(), QStringLiteral("/run/user/1000/agente.sock"));
    // Enter in a sign-in field saves, as in the editor's other fields.
    QTest::keyClick(signIn->agentSocketField()->lineEdit(), Qt::Key_Return);
    QVERIFY(HostsBackend::waitUntil([&] { return modal.isNull(); }));
    QVERIFY(waitForCards(page, 1));
    QJsonObject host = m_backend.hostsOnServer().first().toObject();
    const QString id = host[QStringLiteral("_id")].toString();
    QCOMPARE(host[QStringLiteral("metodosAuth")].toArray(), QJsonArray{QStringLiteral("publickey")});
    QCOMPARE(host[QStringLiteral("password")].toString(), QString());
    // The local settings are kept under the id that the server gave the new host, so they can only
    // be stored after the creation has answered.
    QCOMPARE(HostLocalSettings::load(id), (HostLocalSettings{keyPath, QStringLiteral("/run/user/1000/agente.sock")}));
    // What a connection to it signs in with.
    const SshAuthConfig config = HostSignIn::configFor(page->cards().first()->host());
    // Built from the card's host and not from the editor, so it shows that the saved record and
    // the local settings together are enough to sign in.
    QVERIFY(config.publicKey && !config.password && !config.keyboardInteractive);
    QCOMPARE(config.keyFile, keyPath);
    QCOMPARE(config.hostId, id);

    // Opened again, the editor shows both halves; nothing ticked cannot be saved.
    QTest::mouseClick(page->cards().first()->editButton(), Qt::LeftButton);
    modal = openedEditor();
    QVERIFY(modal);
    signIn = modal->signInFields();
    QVERIFY(signIn->methodBox(Method::PublicKey)->isChecked());
    QVERIFY(!signIn->methodBox(Method::Password)->isChecked());
    QCOMPARE(signIn->keyFileField()->text(), keyPath);
    QCOMPARE(signIn->agentSocketField()->text(), QStringLiteral("/run/user/1000/agente.sock"));
    clickTick(signIn->methodBox(Method::PublicKey));
    QTest::mouseClick(modal->saveButton(), Qt::LeftButton);
    // Compared without waiting: the editor refuses by itself, before any request. It is also the
    // first error of the test, so the list holds just this one.
    QCOMPARE(m_notices->errors, QStringList{QStringLiteral("Elija al menos un método de acceso")});
    QVERIFY(modal);

    // Back to the password alone: the record is as one saved before methods existed, and this
    // machine keeps nothing for it.
    clickTick(signIn->methodBox(Method::Password));
    // The record was saved with an empty password, so one is typed now that the password is the
    // only method.
    QTest::keyClicks(modal->field(Field::Password)->lineEdit(), QStringLiteral("pw"));
    QTest::mouseClick(modal->saveButton(), Qt::LeftButton);
    QVERIFY(HostsBackend::waitUntil([&] { return modal.isNull(); }));
    // The editor may be gone before the change can be read from the server, so the record is asked
    // for until the list of methods has disappeared.
    QVERIFY(HostsBackend::waitUntil(
        [&] { return !m_backend.hostsOnServer().first().toObject().contains(QStringLiteral("metodosAuth")); }));
    QCOMPARE(HostLocalSettings::load(id), HostLocalSettings{});

    // Key and two-factor prompts again, then the host deleted: its settings here go with it.
    QTest::mouseClick(page->cards().first()->editButton(), Qt::LeftButton);
    modal = openedEditor();
    QVERIFY(modal);
    signIn = modal->signInFields();
    // The prompts are ticked before the key, yet the list checked below begins with the key: the
    // stored order is fixed and does not follow the clicks. The password is still ticked from the
    // save before, which makes it the third entry.
    clickTick(signIn->methodBox(Method::KeyboardInteractive));
    clickTick(signIn->methodBox(Method::PublicKey));
    QTest::mouseClick(signIn->chooseKeyButton(), Qt::LeftButton);
    QTest::mouseClick(modal->saveButton(), Qt::LeftButton);
    QVERIFY(HostsBackend::waitUntil([&] { return modal.isNull(); }));
    QVERIFY(HostsBackend::waitUntil([&] { return HostLocalSettings::load(id).keyFile == keyPath; }));
    host = m_backend.hostsOnServer().first().toObject();
    QCOMPARE(
        host[QStringLiteral("metodosAuth")].toArray(),
        (QJsonArray{QStringLiteral("publickey"), QStringLiteral("keyboard-interactive"), QStringLiteral("password")}));
    // Deleted through the catalogue, with the owner's id, and not through the plain REST call used
    // elsewhere in these tests. The empty settings on the next line are expected from this path.
    QVERIFY(HostsBackend::waitFor(m_catalogue->eliminarHost(id, m_backend.userId())));
    QCOMPARE(HostLocalSettings::load(id), HostLocalSettings{});
    FileChooser::install(nullptr);
}

// Supplies main(): it creates the application object that widgets need and runs the class above.
// The generated moc file is included after it because a class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestHostsPage)
#include "tst_hosts_page.moc"
