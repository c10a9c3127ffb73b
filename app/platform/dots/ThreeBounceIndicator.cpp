/*
 * Draws three dots whose sizes follow one sine wave with a delay per dot. A timer asks for
 * repaints while the widget is shown, but the sizes come from elapsed time, so a late or dropped
 * frame does not slow the cycle. A frozen phase overrides the clock.
 */
#include "platform/dots/ThreeBounceIndicator.h"

#include <QPainter>

#include <cmath>
#include <numbers>

ThreeBounceIndicator::ThreeBounceIndicator(int size, const QColor& color, QWidget* parent)
    : QWidget(parent), m_size(qMax(2, size)), m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void ThreeBounceIndicator::setColor(const QColor& color)
{
    m_color = color;
    update();
}

qreal ThreeBounceIndicator::dotScale(int index, qreal phase)
{
    // A sine wave mapped to 0..1, delayed by a fifth of the cycle per dot.
    const qreal t = phase - 0.2 * index;
    // At phase 0.25 dot 0 is at full size, while dot 1 reaches it at 0.45. A negative t needs no
    // wrapping because sine is periodic.
    return (std::sin(t * 2.0 * std::numbers::pi) + 1.0) / 2.0;
}

qreal ThreeBounceIndicator::phase() const
{
    // Any negative value, such as the initial -1, means the clock decides.
    if (m_frozenPhase >= 0.0)
        return m_frozenPhase;
    if (!m_clock.isValid())
        return 0.0;
    // After 1750 ms the remainder is 350, which gives phase 0.25.
    return qreal(m_clock.elapsed() % cycleMs) / cycleMs;
}

void ThreeBounceIndicator::setFrozenPhase(qreal phase)
{
    m_frozenPhase = phase;
    update();
}

QSize ThreeBounceIndicator::sizeHint() const
{
    return QSize(2 * m_size, m_size);
}

void ThreeBounceIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    // Three slots of one dot each, spread evenly across the width like a row with equal gaps.
    const qreal dot = m_size / 2.0;
    const qreal width = 2.0 * m_size;
    // Four equal gaps surround the dots: at size 30 a dot is 15 wide, the gap is 3.75 and the
    // centres lie at 11.25, 30 and 48.75.
    const qreal gap = (width - 3 * dot) / 4.0;
    const qreal now = phase();
    for (int i = 0; i < 3; ++i) {
        const qreal radius = dot / 2.0 * dotScale(i, now);
        const QPointF centre(gap + i * (dot + gap) + dot / 2.0, m_size / 2.0);
        p.drawEllipse(centre, radius, radius);
    }
}

void ThreeBounceIndicator::showEvent(QShowEvent* event)
{
    // Started once and kept running while hidden, so showing the widget again does not restart the
    // cycle at 0.
    if (!m_clock.isValid())
        m_clock.start();
    m_frames.start();
    QWidget::showEvent(event);
}

void ThreeBounceIndicator::hideEvent(QHideEvent* event)
{
    m_frames.stop();
    QWidget::hideEvent(event);
}
