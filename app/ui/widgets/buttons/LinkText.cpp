#include "ui/widgets/buttons/LinkText.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/FocusMark.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

LinkText::LinkText(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, AppColors::linkGrey());
    setPalette(pal);
    setContentsMargins(10, 5, 10, 5);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Reached with Tab only: a click runs the link without moving the keyboard away.
    setFocusPolicy(Qt::TabFocus);
}

LinkText::LinkText(const QString& text, std::function<void()> onPressed, QWidget* parent) : LinkText(text, parent)
{
    m_onPressed = std::move(onPressed);
}

void LinkText::setOnPressed(std::function<void()> action)
{
    m_onPressed = std::move(action);
}

void LinkText::enterEvent(QEnterEvent* event)
{
    setUnderlined(true);
    QLabel::enterEvent(event);
}

void LinkText::leaveEvent(QEvent* event)
{
    setUnderlined(false);
    QLabel::leaveEvent(event);
}

void LinkText::mousePressEvent(QMouseEvent* event)
{
    m_armed = event->button() == Qt::LeftButton;
    event->accept();
}

void LinkText::mouseReleaseEvent(QMouseEvent* event)
{
    // Like a button: the press and the release must both land on the link.
    const bool fire = m_armed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_armed = false;
    event->accept();
    if (fire)
        activate();
}

void LinkText::keyPressEvent(QKeyEvent* event)
{
    if (FocusMark::activates(event->key()) && !event->isAutoRepeat()) {
        event->accept();
        activate();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkText::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (hasFocus()) {
        QPainter painter(this);
        FocusMark::paintLinkRing(painter, rect());
    }
}

void LinkText::activate()
{
    Q_EMIT pressed();
    if (m_onPressed)
        m_onPressed();
}

void LinkText::setUnderlined(bool on)
{
    QFont f = font();
    if (f.underline() == on)
        return;
    f.setUnderline(on);
    setFont(f);
}
