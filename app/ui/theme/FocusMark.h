#pragma once

#include <QColor>
#include <QString>

class QPainter;
class QRectF;

// How a control shows that it holds the keyboard focus, the same for every kind: a ring drawn
// inside the control's outline (white on the blue buttons, brand blue on white), or for a text
// field its outline drawn thicker. Without it a user moving with Tab cannot see where the keys go.
namespace FocusMark {

inline constexpr qreal ringWidth = 2;
// How far inside the control's outline the ring runs.
inline constexpr qreal ringInset = 3;
inline constexpr int fieldOutlineWidth = 2;

// Draws the ring `inset` inside `outline` (a rounded rectangle of corner `radius`).
void paintRing(QPainter& painter, const QRectF& outline, qreal radius, const QColor& color, qreal inset = ringInset);
// A link is text on the page: its ring runs along the edge of its box, in brand blue.
void paintLinkRing(QPainter& painter, const QRectF& box);
// Whether a key press activates a focused link or button (Enter, Return or Space).
bool activates(int key);
// The style-sheet rule that marks a flat text button (the dialogs' actions) while it has the
// focus; `padding` is the button's own, so the ring takes its room from inside and nothing moves.
QString flatButtonRule(int verticalPadding, int horizontalPadding);
// The same for an icon-only tool button (an editor's X), in `ring` (white on a blue panel).
QString iconButtonRule(const QColor& ring);

} // namespace FocusMark
