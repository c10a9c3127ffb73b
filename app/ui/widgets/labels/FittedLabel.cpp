/*
 * Draws the text through a painter scaled by scale(), which compares the text's natural width in
 * the current font with the widget's width. No measurement is stored: the size hints and the
 * painting each measure anew.
 */
#include "ui/widgets/labels/FittedLabel.h"

#include <QFontMetricsF>
#include <QPainter>

FittedLabel::FittedLabel(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void FittedLabel::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

qreal FittedLabel::scale() const
{
    const qreal natural = QFontMetricsF(font()).horizontalAdvance(m_text);
    // Empty text measures 0 and leaves here, before the division. A text 200 wide in a widget 150
    // wide gets 150 / 200 = 0.75.
    if (natural <= 0.0 || natural <= width())
        return 1.0;
    return width() / natural;
}

QSize FittedLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(qCeil(metrics.horizontalAdvance(m_text)), qCeil(metrics.height()));
}

QSize FittedLabel::minimumSizeHint() const
{
    // Width 0 lets a layout go below the natural width, where the shrinking starts.
    return QSize(0, sizeHint().height());
}

void FittedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal factor = scale();
    const QFontMetricsF metrics(font());
    // Shrunk text stays on the start edge and vertically centred in the line.
    p.translate(0, (height() - metrics.height() * factor) / 2.0);
    p.scale(factor, factor);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QPointF(0, metrics.ascent()), m_text);
}
