#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>

class QPainter;

// A soft shadow behind a box, painted by the widget that holds the box. Cheaper than a graphics
// effect on the box itself, which would render the whole box (and the page in it) offscreen on
// every paint.
class BoxShadow {
public:
    BoxShadow(const QColor& color, QPointF offset, qreal blurRadius, qreal spreadRadius, qreal cornerRadius = 0);

    // Paints the shadow of a box occupying `box` (in the painter's coordinates).
    void paint(QPainter& painter, const QRect& box);

private:
    QImage render(QSize boxSize) const;

    QColor m_color;
    QPointF m_offset;
    qreal m_blur;
    qreal m_spread;
    qreal m_cornerRadius;
    QImage m_cache;
    QSize m_cachedFor;
};
