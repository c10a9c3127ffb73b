#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// An indeterminate progress indicator: three dots in a row that grow and shrink in turn, one
// full cycle every 1.4 s. `size` is the indicator's height; it is twice as wide, and each dot
// is half as wide as the indicator is high. Runs only while visible.
class ThreeBounceIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int cycleMs = 1400;

    explicit ThreeBounceIndicator(int size = 30, const QColor& color = Qt::white, QWidget* parent = nullptr);

    int indicatorSize() const { return m_size; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    // Scale (0 to 1) of dot `index` (0, 1, 2) at `phase`, the fraction of the cycle that has
    // passed. Each dot runs a fifth of a cycle behind the one before it.
    static qreal dotScale(int index, qreal phase);
    // The phase the next paint uses; tests and screenshots pin it.
    qreal phase() const;
    void setFrozenPhase(qreal phase);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_size;
    QColor m_color;
    QTimer m_frames;
    QElapsedTimer m_clock;
    qreal m_frozenPhase = -1.0;
};
