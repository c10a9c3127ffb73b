/*
 * Pages through a source model: a PageSliceModel cuts out the rows of one page, a QTableView shows
 * them and the footer moves between pages. The state behind it is the first row and the rows per
 * page. Page moves go through showPage, source changes through sourceReset, and both end in
 * rebuild, which cuts the slice, updates the footer, makes the cell widgets and then fits columns
 * and height. The sizes are worked out here, since the header sections are fixed and the view has
 * no vertical scroll bar.
 */
#include "platform/pagedtable/PagedTable.h"

#include "platform/pagedtable/PageSliceModel.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kCellPadding = PagedTable::cellPadding;
// The narrowest a text column is made to give way to: a few words still show before the "…".
constexpr int kReadableWidth = 96;

// A chevron (or two, with a bar for first/last) drawn by hand so the footer looks the same on
// every platform style.
QIcon pageIcon(bool forward, bool toEnd, const QColor& color)
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Mirrors the drawing: x becomes 24 - x, so a tip at 15 lands on 9 and the same path serves
    // both directions.
    if (!forward) {
        painter.translate(24, 0);
        painter.scale(-1, 1);
    }
    QPainterPath chevron;
    // With the bar at x 17 the chevron moves 2 px left to make room for it.
    chevron.moveTo(toEnd ? 7 : 9, 6);
    chevron.lineTo(toEnd ? 13 : 15, 12);
    chevron.lineTo(toEnd ? 7 : 9, 18);
    painter.drawPath(chevron);
    if (toEnd)
        painter.drawLine(QPointF(17, 6), QPointF(17, 18));
    return QIcon(pixmap);
}

// Its chevron comes with the look.
QToolButton* pageButton(const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIconSize(QSize(24, 24));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Levels the widest of `texts` down together to one cap (never below their floors) so that the
// whole row takes `available`; the pixels the cap leaves over go to the capped columns. False,
// with nothing changed, when even the floors do not fit.
bool giveWay(QList<int>& widths, const QList<int>& floors, const QList<int>& texts, int available)
{
    auto capped = [&](int column, int cap) {
        return texts.contains(column) ? qMax(floors[column], qMin(widths[column], cap)) : widths[column];
    };
    auto total = [&](int cap) {
        int sum = 0;
        for (int column = 0; column < widths.size(); ++column)
            sum += capped(column, cap);
        return sum;
    };
    // A cap of 0 puts every text column on its floor, the narrowest the row can get.
    if (total(0) > available)
        return false;
    // Finds the largest cap that still fits. For widths 300, 200 and 80, the first two being texts
    // with floors of 96, and 401 available, the cap is 160: 160 + 160 + 80 = 400. The pixel left
    // over makes the first column 161.
    int low = 0;
    int high = *std::max_element(widths.cbegin(), widths.cend());
    while (low < high) {
        // Rounded up so that `low = cap` moves forward; rounded down, the loop would not end once
        // high is low + 1.
        const int cap = (low + high + 1) / 2;
        if (total(cap) <= available)
            low = cap;
        else
            high = cap - 1;
    }
    int left = available - total(low);
    for (int column : texts) {
        const int width = capped(column, low);
        // Columns narrower than the cap, or held above it by their floor, take no leftover pixel.
        // With less room than the widths ask for, fewer pixels are left than there are capped
        // columns, as otherwise a cap one higher would have fitted; one each is enough.
        const bool atCap = width == low && widths[column] > low;
        widths[column] = width + (atCap && left > 0 ? 1 : 0);
        if (atCap && left > 0)
            --left;
    }
    return true;
}

} // namespace

PagedTable::PagedTable(QWidget* parent) : QWidget(parent)
{
    m_page = new PageSliceModel(this);
    m_page->setSlice(0, m_rowsPerPage);

    m_view = new QTableView(this);
    m_view->setModel(m_page);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setShowGrid(false);
    m_view->setWordWrap(false);
    // fitHeight makes the view tall enough for the whole page, so there is nothing to scroll
    // vertically.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_rowHeight);
    QHeaderView* heading = m_view->horizontalHeader();
    heading->setSectionResizeMode(QHeaderView::Fixed);
    heading->setSectionsClickable(false);
    heading->setHighlightSections(false);
    heading->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    heading->setFixedHeight(m_headingHeight);
    QFont cellFont = m_view->font();
    cellFont.setPixelSize(14);
    m_view->setFont(cellFont);

    auto* sizeLabel = new QLabel(QStringLiteral("Rows per page:"), this);
    m_sizeMenu = new QComboBox(this);
    m_sizeMenu->setObjectName(QStringLiteral("PagedTableSizeMenu"));
    refillSizeMenu();
    // `activated` comes from the user's choice, not from refillSizeMenu, so a size set by code is
    // not announced. Choosing the current size again does announce it.
    connect(m_sizeMenu, &QComboBox::activated, this, [this](int index) {
        // Read before setRowsPerPage, which clears and refills this menu.
        const int rows = m_sizeMenu->itemData(index).toInt();
        setRowsPerPage(rows);
        Q_EMIT rowsPerPageChanged(m_rowsPerPage);
    });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("PagedTablePageLabel"));
    m_first = pageButton(QStringLiteral("First page"), this);
    m_previous = pageButton(QStringLiteral("Previous page"), this);
    m_next = pageButton(QStringLiteral("Next page"), this);
    m_last = pageButton(QStringLiteral("Last page"), this);
    connect(m_first, &QToolButton::clicked, this, &PagedTable::goToFirstPage);
    connect(m_previous, &QToolButton::clicked, this, &PagedTable::goToPreviousPage);
    connect(m_next, &QToolButton::clicked, this, &PagedTable::goToNextPage);
    connect(m_last, &QToolButton::clicked, this, &PagedTable::goToLastPage);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(kCellPadding, 4, 8, 4);
    footer->setSpacing(8);
    footer->addStretch(1);
    footer->addWidget(sizeLabel);
    footer->addWidget(m_sizeMenu);
    footer->addSpacing(24);
    footer->addWidget(m_pageLabel);
    footer->addSpacing(24);
    footer->addWidget(m_first);
    footer->addWidget(m_previous);
    footer->addWidget(m_next);
    footer->addWidget(m_last);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addLayout(footer);

    // A QWidget subclass paints the background of a style sheet only with this attribute; setLook
    // sets one on this widget.
    setAttribute(Qt::WA_StyledBackground);
    // Comes last because it writes to the view, the label and the buttons made above.
    rebuild();
}

void PagedTable::setSource(QAbstractItemModel* source)
{
    // Without this the previous source would go on triggering rebuilds of a table that no longer
    // shows it.
    for (const QMetaObject::Connection& connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    m_source = source;
    // Set before the connections below: slots run in the order they were connected, so the proxy
    // has taken in a change before this class reads it.
    m_page->setSourceModel(source);
    if (source) {
        m_sourceConnections << connect(source, &QAbstractItemModel::modelReset, this, &PagedTable::sourceReset)
                            << connect(source, &QAbstractItemModel::layoutChanged, this, &PagedTable::sourceReset)
                            << connect(source, &QAbstractItemModel::rowsInserted, this, &PagedTable::sourceRowsMoved)
                            << connect(source, &QAbstractItemModel::rowsRemoved, this, &PagedTable::sourceRowsMoved);
    }
    sourceReset();
}

QAbstractItemModel* PagedTable::source() const
{
    return m_source;
}

void PagedTable::setRowsPerPage(int rows)
{
    // Zero or a negative number falls back to 10, which also keeps the page divisions away from
    // zero.
    if (rows <= 0)
        rows = 10;
    if (rows == m_rowsPerPage)
        return;
    // Going from 25 rows to 10 with first row 75 gives 75 / 10 * 10 = 70 below, the page that
    // holds row 75.
    m_rowsPerPage = rows;
    refillSizeMenu();
    // Keep the first row on screen on the page that now holds it.
    showPage((m_firstRow / m_rowsPerPage) * m_rowsPerPage);
}

void PagedTable::setAvailableRowsPerPage(const QList<int>& sizes)
{
    m_availableRowsPerPage = sizes;
    refillSizeMenu();
}

void PagedTable::setLook(const PagedTableLook& look)
{
    m_first->setIcon(pageIcon(false, true, look.pageButtons));
    m_previous->setIcon(pageIcon(false, false, look.pageButtons));
    m_next->setIcon(pageIcon(true, false, look.pageButtons));
    m_last->setIcon(pageIcon(true, true, look.pageButtons));
    setStyleSheet(look.tableStyle);
    m_view->horizontalHeader()->setStyleSheet(look.headingStyle);
    // The style sheets can change fonts and padding, so the cells are measured again.
    fitColumns();
}

void PagedTable::setHeadingFont(const QFont& font)
{
    m_view->horizontalHeader()->setFont(font);
    fitColumns();
}

void PagedTable::setDataRowHeight(int height)
{
    m_rowHeight = height;
    m_view->verticalHeader()->setDefaultSectionSize(height);
    fitHeight();
}

void PagedTable::setCellWidgetFactory(int column, CellWidgetFactory factory)
{
    // Replaces an earlier factory for the column. From here on fitColumns no longer counts it as a
    // text column, so it keeps its width when room is short.
    m_factories.insert(column, std::move(factory));
    rebuild();
}

int PagedTable::pageCount() const
{
    // Rounds up: 21 rows at 10 per page give 30 / 10 = 3 pages, 20 rows give 29 / 10 = 2. An empty
    // source still counts as one page, so the last page never starts below row 0.
    return qMax(1, (rowCount() + m_rowsPerPage - 1) / m_rowsPerPage);
}

void PagedTable::goToFirstPage()
{
    showPage(0);
}

void PagedTable::goToPreviousPage()
{
    // May go below 0; showPage brings it back into range.
    showPage(m_firstRow - m_rowsPerPage);
}

void PagedTable::goToNextPage()
{
    showPage(m_firstRow + m_rowsPerPage);
}

void PagedTable::goToLastPage()
{
    showPage((pageCount() - 1) * m_rowsPerPage);
}

QWidget* PagedTable::cellWidget(int sourceRow, int column) const
{
    if (!m_source)
        return nullptr;
    // A row outside the current page has no valid index in the slice, so the answer is nullptr.
    const QModelIndex onPage = m_page->mapFromSource(m_source->index(sourceRow, column));
    return onPage.isValid() ? m_view->indexWidget(onPage) : nullptr;
}

void PagedTable::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitColumns();
}

void PagedTable::showPage(int firstRow)
{
    const int lastPageStart = (pageCount() - 1) * m_rowsPerPage;
    // With 23 rows at 10 per page, a request for 30 becomes 20 and one for -10 becomes 0. Both
    // bounds are multiples of the page size, so clamping keeps the pages aligned.
    m_firstRow = qBound(0, firstRow, lastPageStart);
    rebuild();
}

void PagedTable::sourceReset()
{
    // A source that shrank under the current page (a filter, a new list) shows its first page
    // rather than an empty one; otherwise the reader stays where they were.
    if (m_firstRow >= rowCount())
        m_firstRow = 0;
    // With first row 20, a source cut from 35 rows to 25 stays there, while one cut to 15 goes
    // back to row 0.
    rebuild();
}

void PagedTable::sourceRowsMoved()
{
    // The slice goes by row number, and an insertion or removal shifts the numbers of the rows
    // after it. The proxy by itself tests just the new rows, so the old ones need another pass.
    m_page->refilter();
    sourceReset();
}

void PagedTable::rebuild()
{
    // Cut first: the row count, the label and the cell widgets below all depend on the new slice.
    m_page->setSlice(m_firstRow, m_rowsPerPage);
    const int total = rowCount();
    const int shown = m_page->rowCount();
    m_pageLabel->setText(total == 0
                             ? QStringLiteral("0–0 of 0")
                             : QStringLiteral("%1–%2 of %3").arg(m_firstRow + 1).arg(m_firstRow + shown).arg(total));
    const bool atStart = m_firstRow == 0;
    // With 23 rows, first row 20 and 10 per page, 30 >= 23 marks the end and the label reads
    // "21–23 of 23". An empty source is at both ends, so all four buttons are disabled.
    const bool atEnd = m_firstRow + m_rowsPerPage >= total;
    m_first->setEnabled(!atStart);
    m_previous->setEnabled(!atStart);
    m_next->setEnabled(!atEnd);
    m_last->setEnabled(!atEnd);

    if (m_source) {
        for (auto factory = m_factories.cbegin(); factory != m_factories.cend(); ++factory) {
            for (int row = 0; row < shown; ++row) {
                const QModelIndex onPage = m_page->index(row, factory.key());
                // A factory may be set for a column that the source does not have; it is skipped.
                if (!onPage.isValid())
                    continue;
                const int sourceRow = m_page->mapToSource(onPage).row();
                // The view owns the widget and deletes the one it replaces. The factory gets the
                // row in the source: on the second page of 10 the top row is 10, not 0.
                m_view->setIndexWidget(onPage, factory.value()(sourceRow, m_view->viewport()));
            }
        }
    }
    // Runs after the widgets are in place, because their size hints count towards the column
    // widths.
    fitColumns();
    fitHeight();
}

void PagedTable::fitColumns()
{
    QHeaderView* heading = m_view->horizontalHeader();
    const int columns = m_page->columnCount();
    if (columns == 0)
        return;
    // Each column is as wide as its widest cell; spare room goes to the text columns. When room
    // is short the widest texts give way first (they end in "…"), down to a readable width, so
    // the columns of controls stay in view. A window too narrow even for that scrolls sideways
    // instead, every cell whole.
    QList<int> widths(columns);
    QList<int> floors(columns);
    QList<int> texts;
    int natural = 0;
    for (int column = 0; column < columns; ++column) {
        const QString title = m_page->headerData(column, Qt::Horizontal).toString();
        const int titleWidth = QFontMetrics(heading->font()).horizontalAdvance(title) + kCellPadding;
        int content = titleWidth;
        // Just the rows on this page are measured, so widths can differ from page to page.
        for (int row = 0; row < m_page->rowCount(); ++row) {
            const QModelIndex index = m_page->index(row, column);
            content = qMax(content, m_view->sizeHintForIndex(index).width());
            if (const QWidget* cell = m_view->indexWidget(index))
                content = qMax(content, cell->sizeHint().width());
        }
        widths[column] = content + kCellPadding;
        // The floor keeps the title whole but is not above the column's own width: a column 60
        // wide has a floor of 60, while one 300 wide whose padded title takes 80 may shrink to 96.
        floors[column] = qMin(widths[column], qMax(titleWidth + kCellPadding, kReadableWidth));
        natural += widths[column];
        if (!m_factories.contains(column))
            texts << column;
    }
    const int available = m_view->width() - 2 * m_view->frameWidth();
    const int spare = available - natural;
    if (spare > 0) {
        QList<int> growing = texts;
        // When every column holds widgets, the last one takes the spare room.
        if (growing.isEmpty())
            growing << columns - 1;
        // The division's remainder goes out one pixel at a time: 100 spare over three columns adds
        // 34, 33 and 33.
        for (int i = 0; i < growing.size(); ++i)
            widths[growing[i]] += spare / growing.size() + (i < spare % growing.size() ? 1 : 0);
    } else if (spare < 0) {
        // The result needs no check: on false the widths stay as measured, and the view scrolls
        // sideways.
        giveWay(widths, floors, texts, available);
    }
    for (int column = 0; column < columns; ++column)
        heading->resizeSection(column, widths[column]);
    // The new widths decide whether the horizontal scroll bar shows, and so the height.
    fitHeight();
}

void PagedTable::fitHeight()
{
    int height = m_headingHeight + m_page->rowCount() * m_rowHeight + 2 * m_view->frameWidth();
    const int contentWidth = m_view->horizontalHeader()->length();
    // The scroll bar takes its height from inside the view; without the extra room it would cover
    // part of the last row.
    if (contentWidth > m_view->width() - 2 * m_view->frameWidth())
        height += m_view->horizontalScrollBar()->sizeHint().height();
    m_view->setFixedHeight(height);
}

void PagedTable::refillSizeMenu()
{
    QList<int> sizes = m_availableRowsPerPage;
    // The size in use is listed even when it is not among those offered: 15 with 10, 25 and 50
    // gives 10, 15, 25, 50. Otherwise the given order stays.
    if (!sizes.contains(m_rowsPerPage)) {
        sizes << m_rowsPerPage;
        std::sort(sizes.begin(), sizes.end());
    }
    // Clearing and refilling changes the current index, which is not a choice to report.
    const QSignalBlocker blocker(m_sizeMenu);
    m_sizeMenu->clear();
    for (int size : sizes)
        m_sizeMenu->addItem(QString::number(size), size);
    m_sizeMenu->setCurrentIndex(m_sizeMenu->findData(m_rowsPerPage));
}

int PagedTable::rowCount() const
{
    // Counts the whole source, not the page; without a source the table acts as an empty one.
    return m_source ? m_source->rowCount() : 0;
}
