/*
 * Draws icons as characters of the icon font, so they can be coloured and scaled without image
 * files. Direct painting, pixmaps and QIcon objects all end in IconFont::paint, which sizes the
 * font from the height of the target rectangle and centres the glyph in it. The icon engine stores
 * just the glyph and its colour and paints whenever Qt asks.
 */
#include "ui/theme/IconFont.h"

#include "ui/theme/Fonts.h"

#include <QFontMetricsF>
#include <QIconEngine>
#include <QPainter>
#include <QRawFont>

namespace {

// A code point above 0xFFFF needs two QChars, which fromUcs4() produces; a single QChar could not
// hold it.
QString glyphText(char32_t glyph)
{
    return QString::fromUcs4(&glyph, 1);
}

// Renders on demand so one QIcon looks sharp at every size and device pixel ratio.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(char32_t glyph, const QColor& color) : m_glyph(glyph), m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.4f);
        // Uses the largest centred square: a 40 x 24 rectangle gives a side of 24, moved 8 px to
        // the right.
        const int side = qMin(rect.width(), rect.height());
        const QRectF square(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0, side,
                            side);
        IconFont::paint(*painter, square, m_glyph, color);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(m_glyph, m_color); }

private:
    char32_t m_glyph;
    QColor m_color;
};

} // namespace

QFont IconFont::font(int pixelSize)
{
    QFont f(Fonts::iconFamily());
    // Qt rejects pixel sizes of 0 or less.
    f.setPixelSize(qMax(1, pixelSize));
    // The solid style of Font Awesome 6 Free has weight 900, which is Black; a lighter weight
    // could select the outline style.
    f.setWeight(QFont::Black);
    // Without merging, a missing glyph is not borrowed from another font, where the same code
    // point may look quite different.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

void IconFont::paint(QPainter& painter, const QRectF& rect, char32_t glyph, const QColor& color)
{
    const int size = qRound(rect.height());
    if (size <= 0)
        return;
    const QFont f = font(size);
    const QFontMetricsF metrics(f);
    const QString text = glyphText(glyph);
    // Centre the glyph's advance box horizontally and its em box vertically, so glyphs of
    // different widths share one optical centre line.
    const qreal x = rect.x() + (rect.width() - metrics.horizontalAdvance(text)) / 2.0;
    // drawText() takes the baseline, hence the ascent at the end. In a 20 px rectangle with ascent
    // 18 and descent 4, the baseline lies at -1 + 18 = 17 px below the top.
    const qreal y = rect.y() + (rect.height() - (metrics.ascent() + metrics.descent())) / 2.0 + metrics.ascent();
    // Callers go on painting with the same painter, so their font, pen and render hints are put
    // back afterwards.
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(f);
    painter.setPen(color);
    painter.drawText(QPointF(x, y), text);
    painter.restore();
}

QPixmap IconFont::pixmap(char32_t glyph, int size, const QColor& color, qreal devicePixelRatio)
{
    // A size of 24 at a ratio of 1.5 gives 36 physical pixels, which still take up 24 logical ones
    // once the ratio is set.
    const int physical = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pm(physical, physical);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        paint(p, QRectF(0, 0, physical, physical), glyph, color);
    }
    // Set only after painting, so that the painter above works in physical pixels.
    pm.setDevicePixelRatio(devicePixelRatio);
    return pm;
}

QIcon IconFont::icon(char32_t glyph, const QColor& color)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(glyph, color));
}

bool IconFont::hasGlyph(char32_t glyph)
{
    // Whether a character is supported does not depend on the size; 32 is just a usable value.
    const QRawFont raw = QRawFont::fromFont(font(32));
    return raw.isValid() && raw.supportsCharacter(glyph);
}
