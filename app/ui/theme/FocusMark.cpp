#include "ui/theme/FocusMark.h"

#include "ui/theme/AppColors.h"

#include <QPainter>
#include <QPen>
#include <QRectF>

namespace FocusMark {

void paintRing(QPainter& painter, const QRectF& outline, qreal radius, const QColor& color, qreal inset)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, ringWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal in = inset + ringWidth / 2;
    const qreal r = qMax<qreal>(0, radius - in);
    painter.drawRoundedRect(outline.adjusted(in, in, -in, -in), r, r);
    painter.restore();
}

void paintLinkRing(QPainter& painter, const QRectF& box)
{
    paintRing(painter, box, 4, AppColors::brandBlue(), 0);
}

bool activates(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

QString flatButtonRule(int verticalPadding, int horizontalPadding)
{
    const int w = int(ringWidth);
    return QStringLiteral("QPushButton:focus { border: %1px solid %2; border-radius: 4px; padding: %3px %4px; }")
        .arg(w)
        .arg(AppColors::brandBlue().name())
        .arg(qMax(0, verticalPadding - w))
        .arg(qMax(0, horizontalPadding - w));
}

QString iconButtonRule(const QColor& ring)
{
    return QStringLiteral("QToolButton:focus { border: %1px solid %2; border-radius: 4px; }")
        .arg(int(ringWidth))
        .arg(ring.name());
}

} // namespace FocusMark
