#pragma once

#include <QColor>
#include <QString>

// How a notice looks, handed down by the window's theme: the platform pieces keep no colours of
// their own.
struct NoticeLook {
    // The bar's fill per kind, opaque; the bar draws it translucent.
    QColor successFill;
    QColor failureFill;
    // The border and the icon.
    QColor ink;
    // The floating bar's shadow on the page below.
    QColor shadow;
    // The text label's and the flat buttons' ("OK", the notice's action) style sheets.
    QString textStyle;
    QString buttonStyle;
};
