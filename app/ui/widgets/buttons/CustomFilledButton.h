#pragma once

#include "ui/widgets/buttons/RaisedButton.h"

class WindowWidthWatcher;

// The primary button of forms and dialogs: a brand-blue pill as wide as its parent allows and
// 60 px high, with an optional white icon and the text in Poppins 18 medium, centred. Its side
// spacing follows the window: 60 px below 600 px of window width, 20 px from there up.
class CustomFilledButton : public RaisedButton {
    Q_OBJECT
public:
    static constexpr int fixedHeight = 60;
    static constexpr int verticalPadding = 15;
    static constexpr int narrowSidePadding = 60;
    static constexpr int wideSidePadding = 20;
    static constexpr int radius = 30;

    explicit CustomFilledButton(const QString& text, char32_t iconGlyph = 0, QWidget* parent = nullptr);
    CustomFilledButton(const QString& text, const QIcon& icon, QWidget* parent = nullptr);

    // Side spacing for the current window width.
    int horizontalPadding() const;
    bool hasIcon() const { return content().hasIcon(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void init();

    WindowWidthWatcher* m_width = nullptr;
};
