#pragma once

#include <QColor>
#include <QString>

// How the date-range picker looks, handed down by the window's theme: the picker keeps no
// colours of its own.
struct DateRangeLook {
    // The header, the buttons' text and the chosen days; the days between get a light tint of it.
    QColor accent;
    // Text on the accent: the chosen ends and the calendar's highlight.
    QColor onAccent;
    // The dialog's style sheet; it names `DateRangeDialog` and `DateRangeHeader`.
    QString styleSheet;
};
