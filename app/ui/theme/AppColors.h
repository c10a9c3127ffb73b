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
// A notice's border, icon and text, on either fill.
inline QColor noticeInk()
{
    return QColor(Qt::white);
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

// --- text and surfaces -------------------------------------------------------------------------
// Dialog titles and the dark text of form controls.
inline QColor titleText()
{
    return QColor(0x21, 0x21, 0x21);
}
// Body text on white: black at 87 %.
inline QColor bodyText()
{
    return QColor(0, 0, 0, 0xDD);
}
// A disabled field's label: black at 38 %.
inline QColor disabledText()
{
    return QColor(0, 0, 0, 97);
}
// The dark navy of the account pages' text and the code boxes' digits.
inline QColor inkBlue()
{
    return QColor(0x07, 0x1F, 0x4E);
}
// Close marks, file names and the demo terminal's command row.
inline QColor darkGrey()
{
    return QColor(0x42, 0x42, 0x42);
}
// Secondary icons and a file's details.
inline QColor midGrey()
{
    return QColor(0x75, 0x75, 0x75);
}
// Quiet texts: a host card's address, a spent "Cancelar", the file page's idle tools.
inline QColor softGrey()
{
    return QColor(0x9E, 0x9E, 0x9E);
}
inline QColor dividerGrey()
{
    return QColor(0xE0, 0xE0, 0xE0);
}
// The search field's magnifier and placeholder.
inline QColor searchHint()
{
    return QColor(0xA2, 0xA5, 0xAA);
}
// The search field's outline while it holds the keys.
inline QColor searchHighlight()
{
    return QColor(0x13, 0x6C, 0xFC);
}
// The code box that takes the next digit.
inline QColor activeCodeBox()
{
    return QColor(0x0A, 0x7D, 0xF3, 0x14);
}
inline QColor hostCardHover()
{
    return QColor(0xE6, 0xF2, 0xFF);
}
inline QColor hostCardIdle()
{
    return QColor(0xF1, 0xF7, 0xFF);
}
inline QColor folderYellow()
{
    return QColor(0xFF, 0xC1, 0x07);
}
inline QColor fileBlue()
{
    return QColor(0x4F, 0xC3, 0xF7);
}
// The demo terminal's text.
inline QColor terminalGreen()
{
    return QColor(0x00, 0xC8, 0x53);
}
// The terminal's search bar, dark like the terminal it floats on, with a rim that sets it apart
// from the text below.
inline QColor terminalBarBackground()
{
    return QColor(0x2D, 0x2D, 0x30);
}
inline QColor terminalBarRim()
{
    return QColor(0x5A, 0x5A, 0x5E);
}
inline QColor terminalBarField()
{
    return QColor(0x1E, 0x1E, 0x1E);
}
inline QColor terminalBarText()
{
    return QColor(0xCC, 0xCC, 0xCC);
}
inline QColor terminalBarSelection()
{
    return QColor(0x26, 0x4F, 0x78);
}
inline QColor terminalBarHover()
{
    return QColor(0x45, 0x45, 0x4A);
}
inline QColor terminalBarChecked()
{
    return QColor(0x0E, 0x63, 0x9C);
}
inline QColor terminalBarCheckedText()
{
    return QColor(0xFF, 0xFF, 0xFF);
}

// --- actions -----------------------------------------------------------------------------------
// A dialog's "Cancelar" or refusal.
inline QColor cancelAction()
{
    return noticeRed();
}
// A dialog's "Aceptar", "Crear" or "Cerrar".
inline QColor confirmAction()
{
    return accentBlue();
}
// The file page's tools and the users' switches: go, make, stop.
inline QColor doneGreen()
{
    return QColor(0x4C, 0xAF, 0x50);
}
inline QColor makeOrange()
{
    return QColor(0xFF, 0x98, 0x00);
}
inline QColor transferBlue()
{
    return QColor(0x03, 0xA9, 0xF4);
}
// A users-table row's "Privilegiar" (drawn at 80 %).
inline QColor privilegeGreen()
{
    return QColor(0x10, 0xC9, 0x10);
}
// The role selector's outline.
inline QColor blueGrey()
{
    return QColor(0x60, 0x7D, 0x8B);
}
// The date-range picker's accent.
inline QColor dateAccent()
{
    return QColor(0x00, 0x96, 0x88);
}
// The chosen days' text on that accent.
inline QColor onDateAccent()
{
    return QColor(Qt::white);
}
// The user editor's panel.
inline QColor userPanelBlue()
{
    return QColor(0x36, 0x83, 0xFF);
}

// --- gradients ---------------------------------------------------------------------------------
// The sign-in background's stops, light to deep.
inline QColor skyLight()
{
    return QColor(0x4F, 0xBF, 0xFF);
}
inline QColor skyMid()
{
    return QColor(0x2F, 0x95, 0xFC);
}
inline QColor skyBlue()
{
    return brandBlue();
}
inline QColor skyDeep()
{
    return QColor(0x0C, 0x6E, 0xF6);
}
inline QColor skyDeepest()
{
    return QColor(0x07, 0x4E, 0xF5);
}
// The splash and the connecting view: dark blue through the accent to a pale blue.
inline QColor splashPale()
{
    return QColor(0x64, 0xB5, 0xF6);
}

// --- shadows, scrims and washes ------------------------------------------------------------------
inline QColor authCardShadow()
{
    return QColor(0, 0, 0, 0x50);
}
// Behind white text and the splash badge.
inline QColor textShadow()
{
    return QColor(0, 0, 0, 97);
}
// Under raised buttons and the navigation bar.
inline QColor raisedShadow()
{
    return QColor(0, 0, 0, 90);
}
inline QColor connectingTextShadow()
{
    return QColor(0, 0, 0, 80);
}
inline QColor userEditorShadow()
{
    return QColor(0, 0, 0, 0x33);
}
inline QColor hostEditorShadow()
{
    return QColor(0, 0, 0, 0x1F);
}
// Under a floating notice.
inline QColor noticeShadow()
{
    return QColor(0, 0, 0, 70);
}
inline QColor panelShadow()
{
    return QColor(0, 0, 0, 40);
}
inline QColor fileListShadow()
{
    return QColor(0, 0, 0, 50);
}
// A white card's shadow: black at 5 %.
inline QColor cardShadow()
{
    return QColor(0, 0, 0, 13);
}
// The rule under a white card's title.
inline QColor cardRule()
{
    return QColor(0, 0, 0, 0x1F);
}
// The faint outer edge of a rounded dialog.
inline QColor dialogEdge()
{
    return QColor(0, 0, 0, 6);
}
// The dimmed page under an editor or the side drawer, fully shown.
inline QColor scrim()
{
    return QColor(0, 0, 0, 0x8A);
}
// Rules on the blue side menu: white at 10 %.
inline QColor ruleOnBlue()
{
    return QColor(255, 255, 255, 26);
}
// A side-menu entry under the pointer, and pressed.
inline QColor menuItemHover()
{
    return QColor(255, 255, 255, 0x1F);
}
inline QColor menuItemPressed()
{
    return QColor(255, 255, 255, 0x3D);
}
// The white wash of a pressed (or hovered) blue button.
inline QColor pressWash()
{
    return QColor(255, 255, 255, 60);
}
inline QColor hoverWash()
{
    return QColor(255, 255, 255, 20);
}

} // namespace AppColors
