/*
 * Builds a new look value on each call from AppColors and StyleSheets. The values are given by
 * position, so their order here must match the order in which the look types take them.
 */
#include "ui/theme/WidgetLooks.h"

#include "platform/pagedtable/PagedTable.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/StyleSheets.h"

namespace WidgetLooks {

NoticeLook notices()
{
    return {AppColors::successGreen(), AppColors::noticeRed(),          AppColors::noticeInk(),
            AppColors::noticeShadow(), StyleSheets::whiteTextOnClear(), StyleSheets::noticeButton()};
}

DateRangeLook dateRange()
{
    return {AppColors::dateAccent(), AppColors::onDateAccent(), StyleSheets::dateRangeDialog(AppColors::dateAccent())};
}

PagedTableLook pagedTable(const QColor& headingColor)
{
    // Cells and heading get the same padding, so heading texts line up with their columns.
    return {AppColors::linkGrey(), StyleSheets::pagedTable(PagedTable::cellPadding),
            StyleSheets::pagedTableHeading(headingColor, PagedTable::cellPadding)};
}

} // namespace WidgetLooks
