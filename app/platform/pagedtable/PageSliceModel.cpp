/*
 * Cuts a source model down to one run of consecutive rows, filtering again when the bounds change.
 */
#include "platform/pagedtable/PageSliceModel.h"

PageSliceModel::PageSliceModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(false);
}

void PageSliceModel::setSlice(int firstRow, int pageSize)
{
    if (firstRow == m_firstRow && pageSize == m_pageSize)
        return;
    m_firstRow = firstRow;
    m_pageSize = pageSize;
    invalidateFilter();
}

bool PageSliceModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // Only top-level rows are paged; children are left out.
    if (sourceParent.isValid())
        return false;
    return sourceRow >= m_firstRow && sourceRow < m_firstRow + m_pageSize;
}
