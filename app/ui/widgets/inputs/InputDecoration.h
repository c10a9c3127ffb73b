#pragma once

#include <QColor>
#include <QString>

#include <optional>

// What a form field shows around its text: the label floating on its outline, the hint inside
// it while it is empty, and a leading icon (a glyph of the icon font; 0 for none).
struct InputDecoration {
    QString hintText;
    char32_t icon = 0;
    QString labelText;
    // For a field on a coloured panel (the user editor): unset keeps the shared look.
    std::optional<QColor> fillColor;
    std::optional<QColor> hintColor;
    std::optional<QColor> labelColor;
    std::optional<QColor> textColor;
};
