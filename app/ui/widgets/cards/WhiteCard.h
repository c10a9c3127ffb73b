#pragma once

#include "ui/widgets/BoxShadow.h"

#include <QMargins>
#include <QWidget>

class FittedLabel;

// The white panel that holds a page's content: rounded corners, a soft shadow, 20 px of space
// inside and the given margin outside. With a title the content starts with the title (Roboto
// 15 bold, shrunk to fit the width), a divider line and small gaps; without one, only the
// content shows.
class WhiteCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 20;
    static constexpr int radius = 10;
    static constexpr int titleGap = 5;

    explicit WhiteCard(QWidget* content, const QString& title = {}, const QMargins& margin = {},
                       QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    QString title() const { return m_title; }
    // The white panel itself (inside the outer margin).
    QWidget* panel() const { return m_panel; }
    // nullptr when the card has no title.
    FittedLabel* titleLabel() const { return m_titleLabel; }
    QWidget* divider() const { return m_divider; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Painted here, behind the panel: a graphics effect on the panel would render the whole card
    // (a live terminal included) offscreen and blur it again on every repaint of anything in it.
    BoxShadow m_shadow;
    QString m_title;
    QWidget* m_content;
    QWidget* m_panel;
    FittedLabel* m_titleLabel = nullptr;
    QWidget* m_divider = nullptr;
};
