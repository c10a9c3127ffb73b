#include "ui/widgets/buttons/ButtonContent.h"

#include "ui/theme/IconFont.h"

#include <QFontMetricsF>
#include <QPainter>

QSizeF ButtonContent::size() const
{
    const QFontMetricsF metrics(font);
    qreal width = metrics.horizontalAdvance(text);
    qreal height = metrics.height();
    if (hasIcon()) {
        width += iconSize + gap;
        height = qMax<qreal>(height, iconSize);
    }
    return {width, height};
}

void ButtonContent::paint(QPainter& painter, const QRectF& area, const QColor& color) const
{
    const QSizeF whole = size();
    qreal x = area.x() + (area.width() - whole.width()) / 2.0;
    const qreal centreY = area.center().y();
    painter.save();
    if (hasIcon()) {
        const QRectF iconRect(x, centreY - iconSize / 2.0, iconSize, iconSize);
        if (glyph != 0)
            IconFont::paint(painter, iconRect, glyph, color);
        else
            icon.paint(&painter, iconRect.toAlignedRect());
        x += iconSize + gap;
    }
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(x, centreY - metrics.height() / 2.0 + metrics.ascent()), text);
    painter.restore();
}
