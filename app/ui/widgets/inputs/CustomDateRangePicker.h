#pragma once

#include "platform/daterange/DateRange.h"
#include "platform/daterange/DateRangeDialog.h"
#include "ui/widgets/buttons/CustomIconButton.h"

#include <QPointer>

#include <functional>

// The "Filtrar por fecha" button of the users page. Pressing it opens the date-range dialog
// (light, teal accent) over the window, with the days from 365 days before the moment of the
// press to 365 days after it. A confirmed range goes to `onRangeSelected`; a dismissed dialog
// does nothing.
class CustomDateRangePicker : public CustomIconButton {
    Q_OBJECT
public:
    static constexpr int reachDays = 365;

    explicit CustomDateRangePicker(std::function<void(const DateRange&)> onRangeSelected, QWidget* parent = nullptr);

    // The dialog while it is open, else nullptr.
    DateRangeDialog* dialog() const { return m_dialog; }
    void openDialog();

Q_SIGNALS:
    void rangeSelected(const DateRange& range);

private:
    std::function<void(const DateRange&)> m_onRangeSelected;
    QPointer<DateRangeDialog> m_dialog;
};
