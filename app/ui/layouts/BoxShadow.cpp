#include "ui/layouts/BoxShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One pass of a box blur along each row: a running sum over the window, out of a copy of the
// row so the sum reads what the pass has not yet written.
void blurRows(uchar* plane, int w, int h, int radius, std::vector<int>& row)
{
    const int window = 2 * radius + 1;
    for (int y = 0; y < h; ++y) {
        uchar* line = plane + qsizetype(y) * w;
        for (int x = 0; x < w; ++x)
            row[size_t(x)] = line[x];
        int sum = 0;
        for (int x = 0; x <= radius && x < w; ++x)
            sum += row[size_t(x)];
        for (int x = 0; x < w; ++x) {
            line[x] = uchar(sum / window);
            if (x - radius >= 0)
                sum -= row[size_t(x - radius)];
            if (x + radius + 1 < w)
                sum += row[size_t(x + radius + 1)];
        }
    }
}

// The same along each column, swept a row at a time with one running sum per column: walking
// down a column would touch a new cache line for every pixel.
void blurColumns(uchar* plane, int w, int h, int radius, std::vector<uchar>& before, std::vector<int>& sums)
{
    const int window = 2 * radius + 1;
    std::copy(plane, plane + qsizetype(w) * h, before.begin());
    std::fill(sums.begin(), sums.end(), 0);
    auto rowOf = [&](int y) { return before.data() + qsizetype(y) * w; };
    for (int y = 0; y <= radius && y < h; ++y) {
        const uchar* src = rowOf(y);
        for (int x = 0; x < w; ++x)
            sums[size_t(x)] += src[x];
    }
    for (int y = 0; y < h; ++y) {
        uchar* line = plane + qsizetype(y) * w;
        for (int x = 0; x < w; ++x)
            line[x] = uchar(sums[size_t(x)] / window);
        if (y - radius >= 0) {
            const uchar* out = rowOf(y - radius);
            for (int x = 0; x < w; ++x)
                sums[size_t(x)] -= out[x];
        }
        if (y + radius + 1 < h) {
            const uchar* in = rowOf(y + radius + 1);
            for (int x = 0; x < w; ++x)
                sums[size_t(x)] += in[x];
        }
    }
}

// Box blur passes over an alpha plane of w x h bytes, rows then columns each time. The plane is a
// plain byte array rather than the image itself: the window's first paint waits for this, and
// per-pixel image access costs several times the arithmetic.
void boxBlurPlane(std::vector<uchar>& plane, int w, int h, int radius, int passes)
{
    if (radius <= 0)
        return;
    std::vector<int> row(static_cast<size_t>(w));
    std::vector<int> sums(static_cast<size_t>(w));
    std::vector<uchar> before(plane.size());
    for (int pass = 0; pass < passes; ++pass) {
        blurRows(plane.data(), w, h, radius, row);
        blurColumns(plane.data(), w, h, radius, before, sums);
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
    const int w = image.width();
    const int h = image.height();
    std::vector<uchar> plane(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            plane[size_t(y) * size_t(w) + size_t(x)] = uchar(qAlpha(row[x]));
    }
    boxBlurPlane(plane, w, h, passRadius, 3);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgba(0, 0, 0, plane[size_t(y) * size_t(w) + size_t(x)]);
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
