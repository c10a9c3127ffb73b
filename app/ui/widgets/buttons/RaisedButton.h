#pragma once

#include "ui/widgets/buttons/ButtonContent.h"

#include <QAbstractButton>

#include <functional>

class QKeyEvent;
class QPainter;

// What the pill-shaped buttons share: an optional icon (a glyph of the icon font or an image)
// beside the text, the pointing hand, a soft shadow that lifts them off the page, and an action
// run on every press.
class RaisedButton : public QAbstractButton {
    Q_OBJECT
public:
    // Runs `action` on every press (in addition to the clicked() signal).
    void setOnPressed(std::function<void()> action);

    // Where the icon-and-text row is painted, in widget coordinates.
    QRectF contentRect() const;

protected:
    RaisedButton(const QString& text, char32_t iconGlyph, QWidget* parent);
    RaisedButton(const QString& text, const QIcon& icon, QWidget* parent);

    ButtonContent content() const;
    // The focus mark on the painted pill: a white ring inside it, only while it has the focus.
    void paintFocusMark(QPainter& painter, const QRectF& body, qreal radius) const;
    // Enter presses a focused button, as Space does: a form reached with Tab is sent with Enter.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void init();

    char32_t m_glyph = 0;
    std::function<void()> m_onPressed;
};
