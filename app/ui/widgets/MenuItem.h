#pragma once

#include <QAbstractButton>

#include <functional>

class WindowWidthWatcher;

// One entry of the side menu: icon and text on the blue panel. The entry of the open page is
// white with blue text and ignores taps; the others are transparent with white text and run
// their action. Rounded corners from 700 px of window width up, square below.
class MenuItem : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int iconSize = 20;
    static constexpr int gap = 15;
    static constexpr int sidePadding = 25;
    static constexpr int verticalPadding = 15;
    static constexpr int roundedRadius = 8;

    MenuItem(const QString& text, char32_t icon, bool isActive, std::function<void()> onPressed,
             QWidget* parent = nullptr);

    bool isActive() const { return m_active; }
    // Corner radius for the current window width.
    int cornerRadius() const;
    QColor backgroundColor() const;
    QColor foregroundColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    char32_t m_icon;
    bool m_active;
    bool m_hovered = false;
    std::function<void()> m_onPressed;
    WindowWidthWatcher* m_width;
};
