#pragma once

#include "platform/daterange/DateRangeLook.h"
#include "platform/notices/NoticeLook.h"

// The looks the window's theme hands to the widget pieces below the ui, which keep no colours of
// their own.
namespace WidgetLooks {

NoticeLook notices();
DateRangeLook dateRange();

} // namespace WidgetLooks
