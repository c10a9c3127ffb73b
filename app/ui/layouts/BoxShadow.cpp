#include "ui/layouts/BoxShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace {

// One pass of a box blur over the alpha channel, along rows (horizontal) or columns.
void boxBlurAlpha(QImage& image, int radius, bool horizontal)
{
    if (radius <= 0)
        return;
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<int> alpha(size_t(length), 0);
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int i) -> QRgb& {
            const int x = horizontal ? i : line;
            const int y = horizontal ? line : i;
            return reinterpret_cast<QRgb*>(image.scanLine(y))[x];
        };
        for (int i = 0; i < length; ++i)
            alpha[size_t(i)] = qAlpha(pixel(i));
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < length) ? alpha[size_t(i)] : 0;
        for (int i = 0; i < length; ++i) {
            const int a = sum / window;
            pixel(i) = qRgba(0, 0, 0, a);
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0)
                sum -= alpha[size_t(out)];
            if (in < length)
                sum += alpha[size_t(in)];
        }
    }
}

} // namespace

BoxShadow::BoxShadow(const QColor& color, QPointF offset, qreal blurRadius, qreal spreadRadius, qreal cornerRadius)
    : m_color(color), m_offset(offset), m_blur(blurRadius), m_spread(spreadRadius), m_cornerRadius(cornerRadius)
{
}

QImage BoxShadow::render(QSize boxSize) const
{
    const int margin = int(std::ceil(m_blur + m_spread)) + 2;
    QImage image(boxSize + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 255));
        const QRectF shape = QRectF(margin, margin, boxSize.width(), boxSize.height())
                                 .adjusted(-m_spread, -m_spread, m_spread, m_spread);
        p.drawRoundedRect(shape, m_cornerRadius, m_cornerRadius);
    }
    // The usual blur-radius-to-sigma conversion; three box passes of radius r approximate a
    // Gaussian of sigma r + 0.5.
    const qreal sigma = m_blur > 0 ? m_blur * 0.57735 + 0.5 : 0;
    const int passRadius = qMax(0, qRound(sigma - 0.5));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(image, passRadius, true);
        boxBlurAlpha(image, passRadius, false);
    }
    // Tint: keep the blurred coverage, scaled by the colour's own alpha.
    QImage tinted(image.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    QPainter p(&tinted);
    p.drawImage(0, 0, image);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted.rect(), m_color);
    return tinted;
}

void BoxShadow::paint(QPainter& painter, const QRect& box)
{
    if (box.isEmpty())
        return;
    if (m_cache.isNull() || m_cachedFor != box.size()) {
        m_cache = render(box.size());
        m_cachedFor = box.size();
    }
    const int margin = (m_cache.width() - box.width()) / 2;
    painter.drawImage(QPointF(box.x() - margin + m_offset.x(), box.y() - margin + m_offset.y()), m_cache);
}
