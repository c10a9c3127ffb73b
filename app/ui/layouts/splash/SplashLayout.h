#pragma once

#include <QWidget>

class ThreeBounceIndicator;

// What the window shows while the stored session is being checked: a blue gradient with a gauge
// badge, the bouncing dots and "Verificando...". The page itself is not shown meanwhile.
class SplashLayout : public QWidget {
    Q_OBJECT
public:
    explicit SplashLayout(QWidget* parent = nullptr);

    ThreeBounceIndicator* indicator() const { return m_dots; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThreeBounceIndicator* m_dots;
};
