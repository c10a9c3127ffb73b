#include "ui/widgets/ThinRule.h"

#include <QPainter>

#include <cmath>

ThinRule::ThinRule(qreal thickness, const QColor& color, QWidget* parent)
    : QWidget(parent), m_thickness(thickness), m_color(color)
{
    setFixedHeight(int(std::ceil(thickness)));
    setAttribute(Qt::WA_TranslucentBackground);
}

void ThinRule::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 0, width(), m_thickness), m_color);
}
