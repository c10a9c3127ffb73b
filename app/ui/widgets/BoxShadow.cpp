#include "ui/widgets/BoxShadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Box blur passes over an alpha plane of w x h bytes, rows then columns each time. The window's
// first paint waits for the sign-in card's shadow, so this works on a plain byte array (per-pixel
// image access costs several times the arithmetic), sweeps columns a row at a time (walking down
// a column touches a new cache line per pixel) and divides by table lookup.
class BoxBlur {
public:
    BoxBlur(int w, int h, int radius)
        : m_w(w), m_h(h), m_radius(radius), m_quotient(size_t(255 * (2 * radius + 1) + 1)), m_row(size_t(w)),
          m_sums(size_t(w)), m_before(size_t(w) * size_t(h))
    {
        const int window = 2 * radius + 1;
        for (size_t sum = 0; sum < m_quotient.size(); ++sum)
            m_quotient[sum] = uchar(int(sum) / window);
    }

    void run(uchar* plane, int passes)
    {
        for (int pass = 0; pass < passes; ++pass) {
            blurRows(plane);
            blurColumns(plane);
        }
    }

private:
    // A running sum over the window along each row, read from a copy of the row so the sum sees
    // what the pass has not yet written.
    void blurRows(uchar* plane)
    {
        for (int y = 0; y < m_h; ++y) {
            uchar* line = plane + qsizetype(y) * m_w;
            std::copy(line, line + m_w, m_row.begin());
            int sum = 0;
            for (int x = 0; x <= m_radius && x < m_w; ++x)
                sum += m_row[size_t(x)];
            for (int x = 0; x < m_w; ++x) {
                line[x] = m_quotient[size_t(sum)];
                if (x - m_radius >= 0)
                    sum -= m_row[size_t(x - m_radius)];
                if (x + m_radius + 1 < m_w)
                    sum += m_row[size_t(x + m_radius + 1)];
            }
        }
    }

    // The same along each column, with one running sum per column.
    void blurColumns(uchar* plane)
    {
        std::copy(plane, plane + qsizetype(m_w) * m_h, m_before.begin());
        std::fill(m_sums.begin(), m_sums.end(), 0);
        const auto rowOf = [this](int y) { return m_before.data() + qsizetype(y) * m_w; };
        for (int y = 0; y <= m_radius && y < m_h; ++y)
            addRow(rowOf(y), 1);
        for (int y = 0; y < m_h; ++y) {
            uchar* line = plane + qsizetype(y) * m_w;
            for (int x = 0; x < m_w; ++x)
                line[x] = m_quotient[size_t(m_sums[size_t(x)])];
            if (y - m_radius >= 0)
                addRow(rowOf(y - m_radius), -1);
            if (y + m_radius + 1 < m_h)
                addRow(rowOf(y + m_radius + 1), 1);
        }
    }

    void addRow(const uchar* row, int sign)
    {
        for (int x = 0; x < m_w; ++x)
            m_sums[size_t(x)] += sign * row[x];
    }

    int m_w, m_h, m_radius;
    std::vector<uchar> m_quotient; // sum -> sum / window
    std::vector<uchar> m_row;
    std::vector<int> m_sums;
    std::vector<uchar> m_before;
};

} // namespace

BoxShadow::BoxShadow(const QColor& color, QPointF offset, qreal blurRadius, qreal spreadRadius, qreal cornerRadius)
    : m_color(color), m_offset(offset), m_blur(blurRadius), m_spread(spreadRadius), m_cornerRadius(cornerRadius)
{
}

QImage BoxShadow::render(QSize boxSize) const
{
    const int margin = int(std::ceil(m_blur + m_spread)) + 2;
    // The shape's coverage alone: one byte a pixel.
    QImage shape(boxSize + QSize(2 * margin, 2 * margin), QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const QRectF box = QRectF(margin, margin, boxSize.width(), boxSize.height())
                               .adjusted(-m_spread, -m_spread, m_spread, m_spread);
        p.drawRoundedRect(box, m_cornerRadius, m_cornerRadius);
    }
    const int w = shape.width();
    const int h = shape.height();
    std::vector<uchar> plane(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        std::copy_n(shape.constScanLine(y), w, plane.begin() + qsizetype(y) * w);
    // The usual blur-radius-to-sigma conversion; three box passes of radius r approximate a
    // Gaussian of sigma r + 0.5.
    const qreal sigma = m_blur > 0 ? m_blur * 0.57735 + 0.5 : 0;
    const int passRadius = qMax(0, qRound(sigma - 0.5));
    if (passRadius > 0)
        BoxBlur(w, h, passRadius).run(plane.data(), 3);
    // Tint: black at the blurred coverage, then the colour kept where that is, scaled by it.
    QImage tinted(shape.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        const uchar* alpha = plane.data() + qsizetype(y) * w;
        for (int x = 0; x < w; ++x)
            row[x] = qRgba(0, 0, 0, alpha[x]);
    }
    QPainter p(&tinted);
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
