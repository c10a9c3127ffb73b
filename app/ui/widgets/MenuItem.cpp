#include "ui/widgets/MenuItem.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Breakpoints.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/IconFont.h"
#include "ui/theme/WindowWidthWatcher.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

MenuItem::MenuItem(const QString& text, char32_t icon, bool isActive, std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_active(isActive), m_onPressed(std::move(onPressed)),
      m_width(new WindowWidthWatcher(this))
{
    setText(text);
    setFont(Fonts::poppins(18, QFont::Normal));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(isActive ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setAccessibleName(text);
    connect(m_width, &WindowWidthWatcher::windowWidthChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The open page's entry is not a way anywhere.
        if (!m_active && m_onPressed)
            m_onPressed();
    });
}

int MenuItem::cornerRadius() const
{
    return m_width->windowWidth() >= Breakpoints::narrowWidth ? roundedRadius : 0;
}

QColor MenuItem::backgroundColor() const
{
    if (m_active)
        return Qt::white;
    // The ink response of a tappable entry: a faint white wash under the pointer and while pressed.
    if (isDown())
        return AppColors::menuItemPressed();
    if (m_hovered)
        return AppColors::menuItemHover();
    return Qt::transparent;
}

QColor MenuItem::foregroundColor() const
{
    return m_active ? AppColors::brandBlue() : QColor(Qt::white);
}

QSize MenuItem::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int contentHeight = qMax(iconSize, metrics.height());
    return {sidePadding * 2 + iconSize + gap + metrics.horizontalAdvance(text()), contentHeight + 2 * verticalPadding};
}

QSize MenuItem::minimumSizeHint() const
{
    return {sidePadding * 2 + iconSize, sizeHint().height()};
}

void MenuItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor background = backgroundColor();
    if (background.alpha() > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cornerRadius(), cornerRadius());
        p.fillPath(shape, background);
    }
    const QColor foreground = foregroundColor();
    const QRectF icon(sidePadding, (height() - iconSize) / 2.0, iconSize, iconSize);
    IconFont::paint(p, icon, m_icon, foreground);
    p.setPen(foreground);
    p.setFont(font());
    const QRect textRect(sidePadding + iconSize + gap, 0, width() - 2 * sidePadding - iconSize - gap, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textRect.width()));
}

void MenuItem::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MenuItem::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
