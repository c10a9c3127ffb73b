#pragma once

#include "platform/daterange/DateRange.h"
#include "platform/daterange/DateRangeLook.h"

#include <optional>
#include <QDialog>

class QCalendarWidget;
class QLabel;
class QPushButton;

// Lets the user pick a range of days on a month calendar: the first click sets the start, the
// next click on the same or a later day sets the end, a click before the start begins again.
// "Save" confirms (a lone start day is a one-day range); "Cancel", Escape or closing dismisses
// and nothing is reported. Only days between the given bounds can be picked.
class DateRangeDialog : public QDialog {
    Q_OBJECT
public:
    DateRangeDialog(QDate firstDate, QDate lastDate, QWidget* parent = nullptr);

    void setLook(const DateRangeLook& look);
    QDate firstDate() const;
    QDate lastDate() const;
    // The range chosen so far; empty until a start day was clicked.
    std::optional<DateRange> selectedRange() const;
    QCalendarWidget* calendar() const { return m_calendar; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

public Q_SLOTS:
    // What a click on a day does; days outside the bounds are ignored.
    void chooseDay(QDate day);

Q_SIGNALS:
    // Emitted once when the user confirms.
    void rangeSelected(const DateRange& range);

private:
    void save();
    void refresh();

    QCalendarWidget* m_calendar = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_rangeText = nullptr;
    QWidget* m_header = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    DateRangeLook m_look;
    QDate m_start;
    QDate m_end;
};
