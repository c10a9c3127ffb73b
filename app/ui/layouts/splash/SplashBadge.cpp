#include "ui/layouts/splash/SplashBadge.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/IconFont.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

SplashBadge::SplashBadge(QWidget* parent) : QAbstractButton(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    // Raised: a shadow of about the depth of a floating button, 38 % black.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(AppColors::textShadow());
    shadow->setOffset(0, 5);
    shadow->setBlurRadius(20);
    setGraphicsEffect(shadow);
}

QSize SplashBadge::sizeHint() const
{
    // The padding counts on both sides: 50 + 2 * 60 makes a square of 170 px.
    const int side = iconSize + 2 * padding;
    return {side, side};
}

void SplashBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The shorter side is the diameter, so the disc stays round: at 200 x 170 it is 170 px wide
    // and starts at x 15.
    const int side = qMin(width(), height());
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    p.drawEllipse(circle);
    const QRectF icon(circle.center().x() - iconSize / 2.0, circle.center().y() - iconSize / 2.0, iconSize, iconSize);
    IconFont::paint(p, icon, FaGlyph::gauge, AppColors::darkBlue());
}
