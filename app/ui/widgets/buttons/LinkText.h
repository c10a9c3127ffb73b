#pragma once

#include <QLabel>

#include <functional>

// A piece of grey text that acts as a link: underlined with a hand cursor while the pointer is
// over it, and a click runs its action. Tab reaches it; Enter or Space then runs the action.
class LinkText : public QLabel {
    Q_OBJECT
public:
    explicit LinkText(const QString& text, QWidget* parent = nullptr);
    LinkText(const QString& text, std::function<void()> onPressed, QWidget* parent = nullptr);

    void setOnPressed(std::function<void()> action);
    bool isUnderlined() const { return font().underline(); }

Q_SIGNALS:
    void pressed();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setUnderlined(bool on);
    void activate();

    std::function<void()> m_onPressed;
    bool m_armed = false;
};
