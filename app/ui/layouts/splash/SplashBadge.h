#pragma once

#include <QAbstractButton>

// The round white raised button in the middle of the splash, with the gauge glyph. It reacts to
// nothing: it is there to be looked at.
class SplashBadge : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int iconSize = 50;
    static constexpr int padding = 60;

    explicit SplashBadge(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
