#pragma once

#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

// The side menu as a drawer over a narrow window: a dimming scrim over everything and the menu
// sliding in from the left edge. A click on the scrim closes it.
class DrawerPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int slideMs = 250;

    explicit DrawerPanel(QWidget* parent);

    // Takes the menu (it becomes the drawer's child); releasing is done by reparenting it.
    void setDrawer(QWidget* drawer);
    QWidget* drawer() const { return m_drawer; }

    void open();
    void close();
    // The target state: true from the moment open() is called until close() is.
    bool isOpen() const { return m_open; }
    // Ends a running slide at once, in its final place.
    void finishAnimation();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void slide(int toX);

    QPointer<QWidget> m_drawer;
    QPointer<QPropertyAnimation> m_animation;
    bool m_open = false;
};
