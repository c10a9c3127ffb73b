#pragma once

#include "platform/daterange/DateRangeLook.h"
#include "platform/notices/NoticeLook.h"
#include "platform/pagedtable/PagedTableLook.h"

// The looks the window's theme hands to the widget pieces below the ui, which keep no colours of
// their own.
namespace WidgetLooks {

NoticeLook notices();
DateRangeLook dateRange();
// A paged table whose heading row reads in `headingColor`.
PagedTableLook pagedTable(const QColor& headingColor);

} // namespace WidgetLooks
