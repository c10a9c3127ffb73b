#pragma once

#include <QDate>
#include <QDateTime>
#include <QMetaType>

// A range of whole days as a person picks it on a calendar: both ends are included. The instants
// cover the first day from its first moment to the last moment of the last day, in local time,
// so a one-day range holds everything that happened on that day.
struct DateRange {
    QDate start;
    QDate end;

    bool isValid() const { return start.isValid() && end.isValid() && start <= end; }
    QDateTime firstInstant() const { return start.startOfDay(); }
    QDateTime lastInstant() const { return end.endOfDay(); }
};

Q_DECLARE_METATYPE(DateRange)
