/*
 * Supplies the colours, fonts and decoration that the form fields draw with. It holds no state:
 * each call works out its value afresh, and CodeEntry takes its message style from here too.
 */
#include "ui/widgets/inputs/CustomInputs.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"

#include <QApplication>

InputDecoration CustomInputs::loginInputDecoration(const QString& hint, char32_t icon, const QString& label)
{
    return InputDecoration{hint, icon, label};
}

QColor CustomInputs::outlineColor(bool enabled, bool focused, bool showsError)
{
    // Disabled is tested first, so a disabled field stays black even when it has an error.
    if (!enabled)
        return Qt::black;
    if (showsError && !focused)
        return AppColors::errorRed();
    return AppColors::brandBlue();
}

QFont CustomInputs::labelFont()
{
    return Fonts::poppins(20, QFont::Medium);
}

QColor CustomInputs::labelColor()
{
    return AppColors::accentBlue();
}

QFont CustomInputs::hintFont()
{
    // A copy of the application's font keeps its family and changes only the size.
    QFont f = QApplication::font();
    f.setPixelSize(16);
    return f;
}

QColor CustomInputs::hintColor()
{
    return AppColors::hintGrey();
}

QFont CustomInputs::errorFont()
{
    QFont f = QApplication::font();
    f.setPixelSize(12);
    return f;
}

QColor CustomInputs::errorColor()
{
    return AppColors::errorText();
}
