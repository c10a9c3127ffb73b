#include "ui/layouts/auth/AuthDesktopBody.h"

#include "ui/layouts/auth/BackgroundCustom.h"
#include "ui/theme/AppColors.h"

#include <QBoxLayout>
#include <QLinearGradient>
#include <QPainter>

namespace {

QWidget* whiteArea(QWidget* parent)
{
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("authPageArea"));
    // A plain child widget paints no background of its own; without this the backdrop would show
    // behind the page.
    area->setAutoFillBackground(true);
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, Qt::white);
    area->setPalette(palette);
    return area;
}

} // namespace

AuthDesktopBody::AuthDesktopBody(QWidget* page, bool wide, QWidget* parent)
    : QWidget(parent), m_wide(wide), m_shadow(AppColors::authCardShadow(), QPointF(10, 10), 10, 2)
{
    setObjectName(QStringLiteral("AuthDesktopBody"));
    // Room for the card (and its shadow): a shorter window scrolls instead of cutting it off.
    setMinimumHeight(cardHeight + 40);

    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("authCard"));
    m_card->setFixedSize(wide ? wideCardWidth : cardWidth, cardHeight);

    auto* cardLayout = new QBoxLayout(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, m_card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);
    m_panel = new BackgroundCustom(m_card);
    cardLayout->addWidget(m_panel);

    m_pageArea = whiteArea(m_card);
    auto* pageLayout = new QVBoxLayout(m_pageArea);
    if (wide)
        pageLayout->setContentsMargins(50, 50, 50, 50);
    else
        pageLayout->setContentsMargins(50, 0, 50, 0);
    pageLayout->addWidget(page);
    page->show();
    cardLayout->addWidget(m_pageArea, 1);

    auto* centre = new QVBoxLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(m_card, 0, Qt::AlignCenter);
}

void AuthDesktopBody::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0.0, AppColors::skyMid());
    gradient.setColorAt(0.5, AppColors::skyLight());
    gradient.setColorAt(1.0, Qt::white);
    p.fillRect(rect(), gradient);
    m_shadow.paint(p, m_card->geometry());
}
