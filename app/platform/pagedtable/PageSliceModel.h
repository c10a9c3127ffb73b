#pragma once

#include <QSortFilterProxyModel>

// Shows one page of its source: the rows [firstRow, firstRow + pageSize), in source order.
class PageSliceModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit PageSliceModel(QObject* parent = nullptr);

    void setSlice(int firstRow, int pageSize);
    int firstRow() const { return m_firstRow; }
    int pageSize() const { return m_pageSize; }
    // Rows came or went in the source: the slice is cut again.
    void refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    int m_firstRow = 0;
    int m_pageSize = 10;
};
