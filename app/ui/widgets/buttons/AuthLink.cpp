#include "ui/widgets/buttons/AuthLink.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/FocusMark.h"
#include "ui/theme/Fonts.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

AuthLink::AuthLink(const QString& text, std::function<void()> onPressed, QWidget* parent)
    : QLabel(text, parent), m_onPressed(std::move(onPressed))
{
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyLook();
}

void AuthLink::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    applyLook();
}

void AuthLink::applyLook()
{
    QFont font = Fonts::poppins(16, QFont::Medium);
    font.setUnderline(m_active);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, m_active ? AppColors::brandBlue() : AppColors::hintGrey());
    setPalette(palette);
    // A waiting link is no stop for Tab: there is nothing it would do.
    setFocusPolicy(m_active ? Qt::TabFocus : Qt::NoFocus);
    // Room for the focus ring around the text.
    setContentsMargins(4, 2, 4, 2);
}

void AuthLink::mousePressEvent(QMouseEvent* event)
{
    m_armed = event->button() == Qt::LeftButton;
    event->accept();
}

void AuthLink::mouseReleaseEvent(QMouseEvent* event)
{
    const bool fire = m_armed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_armed = false;
    event->accept();
    if (fire && m_active && m_onPressed)
        m_onPressed();
}

void AuthLink::keyPressEvent(QKeyEvent* event)
{
    if (FocusMark::activates(event->key()) && !event->isAutoRepeat()) {
        event->accept();
        if (m_active && m_onPressed)
            m_onPressed();
        return;
    }
    QLabel::keyPressEvent(event);
}

void AuthLink::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (hasFocus()) {
        QPainter painter(this);
        FocusMark::paintLinkRing(painter, rect());
    }
}
