#pragma once

#include "platform/pagedtable/PagedTableLook.h"

#include <functional>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractItemModel;
class QComboBox;
class QLabel;
class QTableView;
class QToolButton;
class PageSliceModel;

// A data table that shows its source one page at a time: a heading row, the rows of the current
// page, and a footer with the page-size menu, the "first–last of total" line and the page
// buttons. The source is any flat item model; its row count is taken as exact. Columns whose
// cells are controls (buttons) get them from a factory, made afresh for the rows on screen.
// The table is as tall as its rows: it is meant to sit in a scrolling page, not to scroll itself.
class PagedTable : public QWidget {
    Q_OBJECT
public:
    // Builds the controls of one cell; `sourceRow` is the row in the source, not on the page.
    using CellWidgetFactory = std::function<QWidget*(int sourceRow, QWidget* parent)>;

    // Space left of every cell's and heading's text; the look's style sheets pad by it too.
    static constexpr int cellPadding = 16;

    explicit PagedTable(QWidget* parent = nullptr);

    // The source is not owned. Replacing it, or the source announcing a reset, redraws the page.
    void setSource(QAbstractItemModel* source);
    QAbstractItemModel* source() const;

    void setRowsPerPage(int rows);
    int rowsPerPage() const { return m_rowsPerPage; }
    // The page sizes the menu offers; the current size is always among them.
    void setAvailableRowsPerPage(const QList<int>& sizes);
    QList<int> availableRowsPerPage() const { return m_availableRowsPerPage; }

    void setLook(const PagedTableLook& look);
    void setHeadingFont(const QFont& font);
    void setDataRowHeight(int height);
    void setCellWidgetFactory(int column, CellWidgetFactory factory);

    // Index of the first source row on the current page.
    int firstRowIndex() const { return m_firstRow; }
    int pageCount() const;
    void goToFirstPage();
    void goToPreviousPage();
    void goToNextPage();
    void goToLastPage();

    QTableView* view() const { return m_view; }
    QComboBox* rowsPerPageMenu() const { return m_sizeMenu; }
    QLabel* pageLabel() const { return m_pageLabel; }
    // The controls a factory made for `sourceRow` in `column`, if that row is on the page.
    QWidget* cellWidget(int sourceRow, int column) const;

Q_SIGNALS:
    // The user picked a size in the page-size menu.
    void rowsPerPageChanged(int rows);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPage(int firstRow);
    void sourceReset();
    void sourceRowsMoved();
    void rebuild();
    void fitColumns();
    void fitHeight();
    void refillSizeMenu();
    int rowCount() const;

    QTableView* m_view = nullptr;
    PageSliceModel* m_page = nullptr;
    QPointer<QAbstractItemModel> m_source;
    QComboBox* m_sizeMenu = nullptr;
    QLabel* m_pageLabel = nullptr;
    QToolButton* m_first = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_last = nullptr;
    QHash<int, CellWidgetFactory> m_factories;
    QList<QMetaObject::Connection> m_sourceConnections;
    QList<int> m_availableRowsPerPage{10, 20, 50, 100};
    int m_rowsPerPage = 10;
    int m_firstRow = 0;
    int m_rowHeight = 52;
    int m_headingHeight = 56;
};
