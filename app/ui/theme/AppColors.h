#pragma once

#include <QColor>

// The colours the screens share. Pages use these names instead of repeating hex values, so the
// visual identity can be read (and changed) in one place.
namespace AppColors {

inline QColor brandBlue()
{
    return QColor(0x0A, 0x7D, 0xF3);
}
// The lighter blue of field labels and the app's accent (host icons, splash).
inline QColor accentBlue()
{
    return QColor(0x21, 0x96, 0xF3);
}
inline QColor darkBlue()
{
    return QColor(0x19, 0x76, 0xD2);
}
inline QColor linkGrey()
{
    return QColor(0x61, 0x61, 0x61);
}
inline QColor hintGrey()
{
    return QColor(0xD1, 0xD1, 0xD1);
}
inline QColor errorRed()
{
    return QColor(0xF7, 0x24, 0x24);
}
// Validation messages under a field.
inline QColor errorText()
{
    return QColor(0xD3, 0x2F, 0x2F);
}
inline QColor successGreen()
{
    return QColor(0x38, 0x8E, 0x3C);
}
inline QColor noticeRed()
{
    return QColor(0xF4, 0x43, 0x36);
}
// Scrollbar thumbs: a translucent grey that works on white and on the blue panels.
inline QColor scrollbarThumb()
{
    return QColor(0xC7, 0xC1, 0xC1, 0x34);
}
inline QColor pageBackground()
{
    return QColor(0xF5, 0xF5, 0xF5);
}

} // namespace AppColors
