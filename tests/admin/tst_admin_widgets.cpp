/*
 * Checks a paged table and a date range dialog from the outside: the tests hand them a model or
 * two bounding dates, drive them by method calls or simulated input, then read back labels, page
 * contents, signals and styles. A slot ending in _data fills a table of cases, and the slot with
 * the same name minus that ending runs once per case. Each test builds its own objects, so no
 * state passes from one to the next. The paging tests lean on the numbered cells that fill()
 * writes, which show which source row ended up at the top of a page.
 */
#include "platform/daterange/DateRangeDialog.h"
#include "platform/pagedtable/PagedTable.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTextCharFormat>
#include <QToolButton>

namespace {

// A flat model of `rows` rows whose first cell reads "row N" (N from 0).
void fill(QStandardItemModel& model, int rows)
{
    // clear() resets the model, so a view already attached sees a reset and not single row
    // removals. It drops the header labels too, which is why they are set again after it.
    model.clear();
    model.setHorizontalHeaderLabels({QStringLiteral("NAME"), QStringLiteral("ACTION")});
    // The model takes ownership of the items. Zero rows leaves a model with headings and nothing
    // else.
    for (int row = 0; row < rows; ++row)
        model.appendRow({new QStandardItem(QStringLiteral("row %1").arg(row)), new QStandardItem});
}

// Reads the model the view shows, which holds just the current page, so row 0 here is the top row
// of the page and not of the source. An empty page gives an empty string, which compares equal to
// the "" in the test data.
QString firstCellOnScreen(const PagedTable& table)
{
    const QAbstractItemModel* page = table.view()->model();
    return page->rowCount() ? page->index(0, 0).data().toString() : QString();
}

} // namespace

// Qt Test runs the private slots as tests and finds each _data slot by its name, so renaming a
// test means renaming its data slot with it.
class PlatformWidgetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagingFollowsTheButtons_data();
    void pagingFollowsTheButtons();
    void pageSizeMenuOffersTenAndReportsTheChoice();
    void shrinkingSourceFallsBackToTheFirstPage();
    void cellControlsAreMadeForTheRowsOnScreen();
    void longTextsGiveWayBeforeControlsLeave_data();
    void longTextsGiveWayBeforeControlsLeave();
    void rangePickingFollowsTheClicks_data();
    void rangePickingFollowsTheClicks();
    void saveReportsTheRangeOnceAndCancelReportsNothing();
    void clickOnACalendarDayPicksIt();
    void aRangeCoversWholeDays();
    void piecesWearTheLookTheyAreHanded();
};

// Each step is one of: f(irst) p(revious) n(ext) l(ast).
void PlatformWidgetsTest::pagingFollowsTheButtons_data()
{
    // The column names are the link to the test body: QFETCH and QTEST look them up by these
    // strings, and the types must match exactly. The first three columns are input, the last three
    // are expected results.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("rowsOnScreen");
    QTest::addColumn<QString>("firstCell");

    // With no rows the label has to read 0–0, not 1–0.
    QTest::newRow("empty source") << 0 << 10 << ""
                                  << "0–0 of 0" << 0 << "";
    QTest::newRow("first page") << 23 << 10 << ""
                                << "1–10 of 23" << 10 << "row 0";
    QTest::newRow("next") << 23 << 10 << "n"
                          << "11–20 of 23" << 10 << "row 10";
    // 23 rows by 10 make pages of 10, 10 and 3. The label counts from 1 and the cells from 0, so
    // the page labelled 21–23 starts with "row 20".
    QTest::newRow("last page is partial") << 23 << 10 << "l"
                                          << "21–23 of 23" << 3 << "row 20";
    // Two steps reach the third and last page; the other two must change nothing.
    QTest::newRow("next stops at the end") << 23 << 10 << "nnnn"
                                           << "21–23 of 23" << 3 << "row 20";
    QTest::newRow("previous stops at the start") << 23 << 10 << "pp"
                                                 << "1–10 of 23" << 10 << "row 0";
    QTest::newRow("last then first") << 23 << 10 << "lf"
                                     << "1–10 of 23" << 10 << "row 0";
    // 20 rows by 10 are exactly two pages. A page count that rounds up wrongly would land on an
    // empty third page here.
    QTest::newRow("exact multiple") << 20 << 10 << "l"
                                    << "11–20 of 20" << 10 << "row 10";
    // With a single page, both next and last have to stay on it.
    QTest::newRow("one page only") << 7 << 10 << "nl"
                                   << "1–7 of 7" << 7 << "row 0";
}

// Replays the steps on a fresh table, then compares the three things a reader sees: the label, the
// number of rows and the top cell.
void PlatformWidgetsTest::pagingFollowsTheButtons()
{
    QFETCH(int, rows);
    QFETCH(int, perPage);
    QFETCH(QString, steps);
    QStandardItemModel model;
    fill(model, rows);
    PagedTable table;
    table.resize(800, 600);
    table.setRowsPerPage(perPage);
    table.setSource(&model);
    for (QChar step : steps) {
        // Letters other than f, p and n fall through to the last page, so a mistyped step in the
        // data is not reported.
        if (step == u'f')
            table.goToFirstPage();
        else if (step == u'p')
            table.goToPreviousPage();
        else if (step == u'n')
            table.goToNextPage();
        else
            table.goToLastPage();
    }
    // QTEST compares with the named column of the current data row, so the expected values need no
    // QFETCH.
    QTEST(table.pageLabel()->text(), "label");
    QTEST(table.view()->model()->rowCount(), "rowsOnScreen");
    QTEST(firstCellOnScreen(table), "firstCell");
}

void PlatformWidgetsTest::pageSizeMenuOffersTenAndReportsTheChoice()
{
    QStandardItemModel model;
    fill(model, 45);
    PagedTable table;
    table.setSource(&model);
    QComboBox* menu = table.rowsPerPageMenu();
    // The menu entries carry the page size as item data, so the checks go by number and do not
    // depend on the entry's text.
    QVERIFY(menu->findData(10) >= 0);
    QCOMPARE(menu->currentData().toInt(), 10);

    // The spy is in place before the paging steps, so the count of 1 further down also shows that
    // moving between pages does not emit rowsPerPageChanged.
    QSignalSpy chosen(&table, &PagedTable::rowsPerPageChanged);
    table.goToNextPage();
    table.goToNextPage();                // rows 20..29 on screen
    // QComboBox emits activated only for a choice by the user, and setCurrentIndex() would not
    // trigger it, so the signal is emitted by hand.
    menu->activated(menu->findData(20)); // what picking an entry of the open menu emits
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toInt(), 20);
    // With 10 per page the third page began at row 20. At 20 per page that row belongs to page 20
    // / 20 = 1, counted from 0, which holds rows 20 to 39 and is labelled 21–40.
    QCOMPARE(table.rowsPerPage(), 20);
    // The first row that was on screen stays on screen.
    QCOMPARE(table.pageLabel()->text(), QStringLiteral("21–40 of 45"));
    QCOMPARE(table.view()->model()->rowCount(), 20);
}

// Covers what happens to the current page when the rows change beneath it: it goes back to the
// first page if it no longer exists, and stays if it still does.
void PlatformWidgetsTest::shrinkingSourceFallsBackToTheFirstPage()
{
    QStandardItemModel model;
    fill(model, 30);
    PagedTable table;
    table.setSource(&model);
    table.goToLastPage();
    QCOMPARE(firstCellOnScreen(table), QStringLiteral("row 20"));

    // The reader was on the third page, and 5 rows fill only one, so that page is gone.
    fill(model, 5); // a reset, as a filter does
    QCOMPARE(table.pageLabel()->text(), QStringLiteral("1–5 of 5"));
    QCOMPARE(firstCellOnScreen(table), QStringLiteral("row 0"));

    // A new source that still reaches the current page keeps the reader where they were.
    fill(model, 30);
    // The table had fallen back to the first page, so one step leads to rows 10 to 19. The 40 rows
    // of the new source include those, and only the total in the label changes.
    table.goToNextPage();
    QStandardItemModel larger;
    fill(larger, 40);
    table.setSource(&larger);
    QCOMPARE(table.pageLabel()->text(), QStringLiteral("11–20 of 40"));
}

// Follows the factory calls to show that widgets are built page by page. Rows passed to the
// factory and to cellWidget() are source rows, not positions on the page.
void PlatformWidgetsTest::cellControlsAreMadeForTheRowsOnScreen()
{
    QStandardItemModel model;
    fill(model, 13);
    PagedTable table;
    table.resize(700, 900);
    QList<int> made;
    // Records each source row it is asked for. The button is created with the parent it is given,
    // which owns it from then on.
    table.setCellWidgetFactory(1, [&made](int sourceRow, QWidget* parent) {
        made << sourceRow;
        auto* button = new QPushButton(QStringLiteral("act %1").arg(sourceRow), parent);
        return button;
    });
    table.setSource(&model);
    table.show();
    // The size and position checks further down need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QCOMPARE(qobject_cast<QPushButton*>(table.cellWidget(3, 1))->text(), QStringLiteral("act 3"));
    // Row 11 is on the second page, so it has no widget yet.
    QCOMPARE(table.cellWidget(11, 1), nullptr);

    // Forgets the calls for the first page, so the list compared next holds only what the page
    // change caused.
    made.clear();
    table.goToNextPage();
    // 13 rows leave three for the second page. The exact list also fails if a row is built twice
    // or out of order.
    QCOMPARE(made, (QList<int>{10, 11, 12}));
    QCOMPARE(qobject_cast<QPushButton*>(table.cellWidget(12, 1))->text(), QStringLiteral("act 12"));
    QCOMPARE(table.cellWidget(3, 1), nullptr);
    // The table is as tall as its rows, so every row of the page shows without scrolling.
    table.goToFirstPage();
    // The layout may settle only after more events have run, so this retries until the scroll
    // range is 0 or the time is up.
    QTRY_COMPARE(table.view()->verticalScrollBar()->maximum(), 0);
    // Index 9 is the tenth and last row of the page in the view's own model. It must lie wholly
    // inside the viewport, not just partly.
    const QRect lastRow = table.view()->visualRect(table.view()->model()->index(9, 0));
    QVERIFY(table.view()->viewport()->rect().contains(lastRow));
}

// The widths are far apart, so that each case holds across differing fonts. In the narrowest one
// the name is whole again: once the table scrolls sideways, the text is not cut as well.
void PlatformWidgetsTest::longTextsGiveWayBeforeControlsLeave_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("nameWhole");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("room for everything") << 2400 << true << false;
    QTest::newRow("the long name gives way") << 1100 << false << false;
    QTest::newRow("too narrow even so: sideways") << 300 << true << true;
}

// Lays out one very long name, two short texts and a column of buttons at a given width, then
// checks which column gave up room and whether the buttons can still be reached.
void PlatformWidgetsTest::longTextsGiveWayBeforeControlsLeave()
{
    QFETCH(int, width);
    QFETCH(bool, nameWhole);
    QFETCH(bool, scrolls);
    // Ten times 12 characters less the trailing space makes 119, much longer than the other texts.
    const QString longName = QStringLiteral("Maximiliano ").repeated(10).trimmed();
    const QString note = QStringLiteral("una nota de unas treinta letras");
    QStandardItemModel model;
    model.setHorizontalHeaderLabels(
        {QStringLiteral("NAME"), QStringLiteral("CODE"), QStringLiteral("NOTE"), QStringLiteral("ACTION")});
    for (int row = 0; row < 3; ++row) {
        // Only the middle row has the long name, so a single cell decides how much room the column
        // asks for.
        model.appendRow({new QStandardItem(row == 1 ? longName : QStringLiteral("Ana")),
                         new QStandardItem(QStringLiteral("c%1").arg(row)), new QStandardItem(note),
                         new QStandardItem});
    }
    PagedTable table;
    table.resize(width, 600);
    table.setCellWidgetFactory(3, [](int sourceRow, QWidget* parent) {
        // Wide controls: even squeezed to their floors, the texts and these do not fit a narrow table.
        return new QPushButton(QStringLiteral("acción larga %1 ").repeated(3).arg(sourceRow), parent);
    });
    table.setSource(&model);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QTableView* view = table.view();
    // Measured with the view's own font, as the texts are drawn with it; fixed pixel numbers would
    // break on another machine.
    const QFontMetrics metrics(view->font());

    // The widest text gives way alone; the shorter ones and the controls keep their room.
    const QString widths = QStringLiteral("columns %1, %2, %3, %4 in %5")
                               .arg(view->columnWidth(0))
                               .arg(view->columnWidth(1))
                               .arg(view->columnWidth(2))
                               .arg(view->columnWidth(3))
                               .arg(view->viewport()->width());
    // Compares two booleans, so the case fails both when the name is cut without need and when it
    // is whole where it should give way. The column widths are printed on failure.
    QVERIFY2((view->columnWidth(0) >= metrics.horizontalAdvance(longName)) == nameWhole, qPrintable(widths));
    QVERIFY(view->columnWidth(2) >= metrics.horizontalAdvance(note));
    QCOMPARE(view->horizontalScrollBar()->maximum() > 0, scrolls);
    if (!scrolls) {
        // Without scrolling the columns must fill the viewport exactly, with no gap and no
        // overhang.
        QCOMPARE(view->horizontalHeader()->length(), view->viewport()->width());
        for (int row = 0; row < 3; ++row) {
            QWidget* button = table.cellWidget(row, 3);
            QVERIFY(button);
            // The button's corner is translated into viewport coordinates, since its own position
            // is relative to its direct parent.
            const QRect place(button->mapTo(view->viewport(), QPoint()), button->size());
            QVERIFY2(view->viewport()->rect().contains(place),
                     qPrintable(QStringLiteral("row %1: %2,%3 %4x%5 outside %6x%7")
                                    .arg(row)
                                    .arg(place.x())
                                    .arg(place.y())
                                    .arg(place.width())
                                    .arg(place.height())
                                    .arg(view->viewport()->width())
                                    .arg(view->viewport()->height())));
        }
    }
}

// Each click is a day offset from 2024-03-10; the bounds are 2024-03-01..2024-03-31.
void PlatformWidgetsTest::rangePickingFollowsTheClicks_data()
{
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");

    // Offset -9 is March 1 and 21 is March 31, the two bounds. Offset -10 falls on February 29, as
    // 2024 is a leap year, and 30 on April 9.
    const QDate base(2024, 3, 10);
    QTest::newRow("nothing clicked") << QList<int>{} << false << QDate() << QDate();
    QTest::newRow("start alone is one day") << QList<int>{0} << true << base << base;
    QTest::newRow("start then later day") << QList<int>{0, 4} << true << base << base.addDays(4);
    QTest::newRow("same day twice") << QList<int>{0, 0} << true << base << base;
    // March 10 and then March 7 does not make a range running backwards: the earlier day becomes a
    // new start, and the range is that one day.
    QTest::newRow("earlier day restarts") << QList<int>{0, -3} << true << base.addDays(-3) << base.addDays(-3);
    // Two clicks complete March 10 to 12. The third drops that range and starts again at March 15.
    QTest::newRow("third click restarts") << QList<int>{0, 2, 5} << true << base.addDays(5) << base.addDays(5);
    QTest::newRow("day before the bounds ignored") << QList<int>{-10} << false << QDate() << QDate();
    // A click out of bounds leaves the earlier choice as it was, so March 10 stays selected.
    QTest::newRow("day after the bounds ignored") << QList<int>{0, 30} << true << base << base;
    QTest::newRow("bounds themselves") << QList<int>{-9, 21} << true << QDate(2024, 3, 1) << QDate(2024, 3, 31);
}

// Feeds the clicks to chooseDay() directly, without a window. The save button must be enabled
// exactly when there is a range to report.
void PlatformWidgetsTest::rangePickingFollowsTheClicks()
{
    QFETCH(QList<int>, clicks);
    QFETCH(bool, chosen);
    DateRangeDialog dialog(QDate(2024, 3, 1), QDate(2024, 3, 31));
    for (int offset : clicks)
        dialog.chooseDay(QDate(2024, 3, 10).addDays(offset));
    const std::optional<DateRange> range = dialog.selectedRange();
    QCOMPARE(range.has_value(), chosen);
    QCOMPARE(dialog.saveButton()->isEnabled(), chosen);
    // Cases without a range stop at the checks above, because their start and end columns hold
    // null dates.
    if (range) {
        QTEST(range->start, "start");
        QTEST(range->end, "end");
    }
}

void PlatformWidgetsTest::saveReportsTheRangeOnceAndCancelReportsNothing()
{
    {
        DateRangeDialog dialog(QDate(2024, 1, 1), QDate(2024, 12, 31));
        QSignalSpy picked(&dialog, &DateRangeDialog::rangeSelected);
        // open() returns at once, unlike exec(), which would block the test in its own event loop.
        dialog.open();
        dialog.chooseDay(QDate(2024, 5, 2));
        dialog.chooseDay(QDate(2024, 5, 9));
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QCOMPARE(picked.size(), 1);
        // The spy keeps the arguments as QVariant, so the range has to be unpacked by type.
        const auto range = picked.first().first().value<DateRange>();
        QCOMPARE(range.start, QDate(2024, 5, 2));
        QCOMPARE(range.end, QDate(2024, 5, 9));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }
    {
        DateRangeDialog dialog(QDate(2024, 1, 1), QDate(2024, 12, 31));
        QSignalSpy picked(&dialog, &DateRangeDialog::rangeSelected);
        dialog.open();
        dialog.chooseDay(QDate(2024, 5, 2));
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QCOMPARE(picked.size(), 0);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // Opens the same dialog a second time to try the other way out: QDialog treats Escape as a
        // rejection. The spy is shared, so its count still covers both rounds.
        dialog.open();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(picked.size(), 0);
        QVERIFY(!dialog.isVisible());
    }
}

void PlatformWidgetsTest::clickOnACalendarDayPicksIt()
{
    DateRangeDialog dialog(QDate(2024, 3, 1), QDate(2024, 3, 31));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Selecting the date in code makes its cell the current one in the calendar's inner view,
    // which is how the test finds where to click.
    dialog.calendar()->setSelectedDate(QDate(2024, 3, 14));
    auto* days = dialog.calendar()->findChild<QAbstractItemView*>();
    QVERIFY(days);
    const QRect cell = days->visualRect(days->currentIndex());
    // visualRect() is in viewport coordinates, so the click has to go to the viewport and not to
    // the view.
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(dialog.selectedRange());
    QCOMPARE(dialog.selectedRange()->start, QDate(2024, 3, 14));
}

// A range of one day runs from 00:00 to 23:59:59.999 of that day, with both ends included. Start
// and end may be equal, but a start after the end is not valid.
void PlatformWidgetsTest::aRangeCoversWholeDays()
{
    const DateRange day{QDate(2024, 3, 5), QDate(2024, 3, 5)};
    QCOMPARE(day.firstInstant(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    QCOMPARE(day.lastInstant(), QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999)));
    QVERIFY(day.isValid());
    QVERIFY(!(DateRange{QDate(2024, 3, 6), QDate(2024, 3, 5)}).isValid());
}

// The pieces keep no colours of their own: what the window's theme hands them is what shows.
void PlatformWidgetsTest::piecesWearTheLookTheyAreHanded()
{
    const QColor chevron(0x12, 0x34, 0x56);
    const PagedTableLook tableLook{chevron, QStringLiteral("PagedTable { background: #ABCDEF; }"),
                                   QStringLiteral("QHeaderView { background: #FEDCBA; }")};
    PagedTable table;
    table.setLook(tableLook);
    QCOMPARE(table.styleSheet(), tableLook.tableStyle);
    QCOMPARE(table.view()->horizontalHeader()->styleSheet(), tableLook.headingStyle);
    const QList<QToolButton*> pageButtons = table.findChildren<QToolButton*>();
    // findChildren() searches the whole widget tree, so a further QToolButton anywhere in the
    // table would break this count.
    QCOMPARE(pageButtons.size(), 4);
    for (QToolButton* button : pageButtons) {
        const QImage icon = button->icon().pixmap(24, 24).toImage();
        bool drawn = false;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const QColor pixel = icon.pixelColor(x, y);
                // Only fully opaque pixels are compared, as the smoothed edges of a drawn shape
                // are partly transparent.
                if (pixel.alpha() == 255) {
                    QCOMPARE(pixel.rgb(), chevron.rgb());
                    drawn = true;
                }
            }
        // An icon with no opaque pixel would pass the colour check without a single comparison, so
        // at least one is required.
        QVERIFY2(drawn, qPrintable(button->toolTip()));
    }

    const DateRangeLook rangeLook{QColor(0x80, 0x20, 0x40), QColor(0xFF, 0xF0, 0xC0),
                                  QStringLiteral("#DateRangeDialog { background: #102030; }")};
    DateRangeDialog dialog(QDate(2024, 3, 1), QDate(2024, 3, 31));
    dialog.setLook(rangeLook);
    dialog.chooseDay(QDate(2024, 3, 5));
    dialog.chooseDay(QDate(2024, 3, 9));
    QCOMPARE(dialog.styleSheet(), rangeLook.styleSheet);
    // Both ends of the range, the 5th and the 9th, wear the full accent colour.
    for (const QDate end : {QDate(2024, 3, 5), QDate(2024, 3, 9)}) {
        const QTextCharFormat format = dialog.calendar()->dateTextFormat(end);
        QCOMPARE(format.background().color(), rangeLook.accent);
        QCOMPARE(format.foreground().color(), rangeLook.onAccent);
    }
    const QColor between = dialog.calendar()->dateTextFormat(QDate(2024, 3, 7)).background().color();
    // rgb() leaves the alpha out, so this checks the hue alone; the next line checks that the days
    // in between are paler than the ends.
    QCOMPARE(between.rgb(), rangeLook.accent.rgb());
    QVERIFY(between.alpha() < 255);
    // The calendar paints its own selected day from the palette and not from the date formats, so
    // both have to carry the accent.
    QCOMPARE(dialog.calendar()->palette().color(QPalette::Highlight), rangeLook.accent);
    QCOMPARE(dialog.calendar()->palette().color(QPalette::HighlightedText), rangeLook.onAccent);
}

// Supplies main() with the application object that widgets need. The .moc include has to follow
// the class, because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(PlatformWidgetsTest)
#include "tst_admin_widgets.moc"
