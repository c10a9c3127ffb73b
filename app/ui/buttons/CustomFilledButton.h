#pragma once

#include "ui/buttons/ButtonContent.h"

#include <QAbstractButton>

#include <functional>

class WindowWidthWatcher;

// The primary button of forms and dialogs: a brand-blue pill as wide as its parent allows and
// 60 px high, with an optional white icon and the text in Poppins 18 medium, centred. Its side
// spacing follows the window: 60 px below 600 px of window width, 20 px from there up.
class CustomFilledButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int fixedHeight = 60;
    static constexpr int verticalPadding = 15;
    static constexpr int narrowSidePadding = 60;
    static constexpr int wideSidePadding = 20;
    static constexpr int radius = 30;

    explicit CustomFilledButton(const QString& text, char32_t iconGlyph = 0, QWidget* parent = nullptr);
    CustomFilledButton(const QString& text, const QIcon& icon, QWidget* parent = nullptr);

    // Runs `action` on every press (in addition to the clicked() signal).
    void setOnPressed(std::function<void()> action);

    // Side spacing for the current window width.
    int horizontalPadding() const;
    bool hasIcon() const { return content().hasIcon(); }
    // Where the icon-and-text row is painted, in widget coordinates.
    QRectF contentRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void init();
    ButtonContent content() const;

    char32_t m_glyph = 0;
    std::function<void()> m_onPressed;
    WindowWidthWatcher* m_width = nullptr;
};
