#include "ui/layouts/dashboard/DrawerPanel.h"
#include "ui/theme/AppColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include <utility>

DrawerPanel::DrawerPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("drawerPanel"));
    hide();
}

void DrawerPanel::setDrawer(QWidget* drawer)
{
    m_drawer = drawer;
    if (m_drawer) {
        m_drawer->setParent(this);
        // The place follows the target state: x 0 when open, otherwise one full width to the left,
        // such as -250 for a drawer 250 px wide.
        m_drawer->setGeometry(m_open ? 0 : -m_drawer->width(), 0, m_drawer->width(), height());
        m_drawer->show();
    }
}

void DrawerPanel::open()
{
    if (m_open)
        return;
    m_open = true;
    setGeometry(parentWidget()->rect());
    show();
    raise();
    slide(0);
}

void DrawerPanel::close()
{
    if (!m_open)
        return;
    m_open = false;
    slide(m_drawer ? -m_drawer->width() : 0);
}

void DrawerPanel::finishAnimation()
{
    // Taken out and disconnected first: jumping to the end makes the animation report that it
    // finished, which would run this again while we are still in it.
    if (QPropertyAnimation* animation = std::exchange(m_animation, nullptr)) {
        animation->disconnect(this);
        animation->setCurrentTime(animation->duration());
        animation->stop();
        animation->deleteLater();
    }
    if (!m_open)
        hide();
    update();
}

void DrawerPanel::slide(int toX)
{
    if (QPropertyAnimation* previous = std::exchange(m_animation, nullptr)) {
        previous->disconnect(this);
        previous->stop();
        previous->deleteLater();
    }
    // With no drawer there is nothing to animate, so the target state takes effect at once.
    if (!m_drawer) {
        finishAnimation();
        return;
    }
    auto* animation = new QPropertyAnimation(m_drawer, "pos", this);
    animation->setDuration(slideMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // Only the end is set; the animation starts from the drawer's present position, which keeps a
    // reversal free of jumps.
    animation->setEndValue(QPoint(toX, 0));
    connect(animation, &QPropertyAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(animation, &QPropertyAnimation::finished, this, &DrawerPanel::finishAnimation);
    m_animation = animation;
    animation->start();
}

void DrawerPanel::paintEvent(QPaintEvent*)
{
    if (!m_drawer)
        return;
    // The scrim darkens as the drawer comes in.
    const qreal shown = m_drawer->width() > 0 ? qreal(m_drawer->x() + m_drawer->width()) / m_drawer->width() : 1.0;
    QPainter p(this);
    QColor scrim = AppColors::scrim();
    scrim.setAlpha(int(scrim.alpha() * qBound(0.0, shown, 1.0)));
    p.fillRect(rect(), scrim);
}

void DrawerPanel::mousePressEvent(QMouseEvent* event)
{
    if (m_drawer && !m_drawer->geometry().contains(event->position().toPoint()))
        close();
    // Accepting the press keeps it from travelling on to the parent widget.
    event->accept();
}

void DrawerPanel::resizeEvent(QResizeEvent* event)
{
    if (m_drawer)
        m_drawer->setFixedHeight(height());
    QWidget::resizeEvent(event);
}
