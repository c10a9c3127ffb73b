#pragma once

#include <QWidget>

class QToolButton;

// The top bar of the dashboard frame on narrow windows: brand blue, no title, and the white
// menu button that opens the side menu drawer.
class Navbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 56;

    explicit Navbar(QWidget* parent = nullptr);

    QToolButton* menuButton() const { return m_menu; }

Q_SIGNALS:
    void menuRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* m_menu;
};
