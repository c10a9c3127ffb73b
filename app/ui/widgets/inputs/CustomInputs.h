#pragma once

#include "ui/widgets/inputs/InputDecoration.h"

#include <QColor>
#include <QFont>

// The one look of every text field of the forms (sign-in, registration, host and user editors,
// the new folder and new file dialogs). CustomInputField draws it; the colours and fonts are
// here so the rules can be read in one place.
class CustomInputs {
public:
    static InputDecoration loginInputDecoration(const QString& hint, char32_t icon, const QString& label);

    // Outline colour: brand blue while the field is usable (focused or not, and also when it
    // is focused while showing an error), red while it shows an error without focus, black in
    // any other state (a disabled field).
    static QColor outlineColor(bool enabled, bool focused, bool showsError);

    static QFont labelFont();   // Poppins 20 medium
    static QColor labelColor(); // #2196F3
    static QFont hintFont();    // 16 px
    static QColor hintColor();  // #D1D1D1, also the leading icon
    static QFont errorFont();   // 12 px
    static QColor errorColor();

    static constexpr int outlineWidth = 1;
    static constexpr int outlineRadius = 4;
};
