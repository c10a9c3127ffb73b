/*
 * Opens a date-range dialog on a press and passes the confirmed range first to the callback, then
 * to the signal. The guarded dialog pointer is the only state between presses: it keeps a second
 * dialog from opening and allows a new one after the first is gone.
 */
#include "ui/widgets/inputs/CustomDateRangePicker.h"

#include "platform/daterange/DateRangeDialog.h"
#include "ui/theme/IconFont.h"
#include "ui/theme/WidgetLooks.h"

CustomDateRangePicker::CustomDateRangePicker(std::function<void(const DateRange&)> onRangeSelected, QWidget* parent)
    : CustomIconButton(QStringLiteral("Filtrar por fecha"), FaGlyph::calendar, parent),
      m_onRangeSelected(std::move(onRangeSelected))
{
    setObjectName(QStringLiteral("CustomDateRangePicker"));
    setOnPressed([this] { openDialog(); });
}

void CustomDateRangePicker::openDialog()
{
    if (m_dialog)
        return;
    const QDate today = QDate::currentDate();
    auto* dialog = new DateRangeDialog(today.addDays(-reachDays), today.addDays(reachDays), window());
    dialog->setLook(WidgetLooks::dateRange());
    // Closing deletes the dialog, which resets the QPointer to null and lets the next press open a
    // fresh one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &DateRangeDialog::rangeSelected, this, [this](const DateRange& range) {
        if (m_onRangeSelected)
            m_onRangeSelected(range);
        Q_EMIT rangeSelected(range);
    });
    m_dialog = dialog;
    dialog->open();
}
