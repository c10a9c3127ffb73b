#pragma once

#include "ui/widgets/BoxShadow.h"

#include <QWidget>

class BackgroundCustom;

// The sign-in frame on windows wider than 700 px: a gradient backdrop with a card in its
// centre, 700 px high. Wider than 1300 px the card is 1200 px wide with the blue panel beside the
// page; otherwise it is 600 px wide with the panel above the page.
class AuthDesktopBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardHeight = 700;
    static constexpr int wideCardWidth = 1200;
    static constexpr int cardWidth = 600;

    AuthDesktopBody(QWidget* page, bool wide, QWidget* parent = nullptr);

    bool isWide() const { return m_wide; }
    QWidget* card() const { return m_card; }
    QWidget* pageArea() const { return m_pageArea; }
    BackgroundCustom* panel() const { return m_panel; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_wide;
    QWidget* m_card;
    QWidget* m_pageArea;
    BackgroundCustom* m_panel;
    BoxShadow m_shadow;
};
