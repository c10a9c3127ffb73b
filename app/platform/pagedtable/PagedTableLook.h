#pragma once

#include <QColor>
#include <QString>

// How a paged table looks, handed down by the window's theme: the table keeps no colours of its
// own.
struct PagedTableLook {
    // The footer's page chevrons.
    QColor pageButtons;
    // The table's own style sheet (the table, its view and cells) and its heading row's.
    QString tableStyle;
    QString headingStyle;
};
