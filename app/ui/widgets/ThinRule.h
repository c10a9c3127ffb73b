#pragma once

#include <QColor>
#include <QWidget>

// A horizontal line that may be thinner than a pixel. It is painted with antialiasing along the
// top of a one-pixel-high widget, so half a pixel shows as half the colour's strength on a
// normal screen and as one device pixel on a double-density one.
class ThinRule : public QWidget {
    Q_OBJECT
public:
    ThinRule(qreal thickness, const QColor& color, QWidget* parent = nullptr);

    qreal thickness() const { return m_thickness; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_thickness;
    QColor m_color;
};
