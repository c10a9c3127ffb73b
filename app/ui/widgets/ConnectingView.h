#pragma once

#include <QWidget>

class QPushButton;
class ThreeBounceIndicator;

// What a terminal tab shows until its session is connected: a blue diagonal gradient with a round
// gauge button (it does nothing), three bouncing dots and "Conectando...".
class ConnectingView : public QWidget {
    Q_OBJECT
public:
    explicit ConnectingView(QWidget* parent = nullptr);

    ThreeBounceIndicator* dots() const { return m_dots; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* m_gauge;
    ThreeBounceIndicator* m_dots;
};
