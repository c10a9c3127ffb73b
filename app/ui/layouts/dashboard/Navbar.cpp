#include "ui/layouts/dashboard/Navbar.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/IconFont.h"
#include "ui/theme/StyleSheets.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

Navbar::Navbar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Navbar"));
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    m_menu = new QToolButton(this);
    m_menu->setObjectName(QStringLiteral("menuButton"));
    m_menu->setAutoRaise(true);
    m_menu->setIcon(IconFont::icon(FaGlyph::bars, Qt::white));
    m_menu->setIconSize(QSize(24, 24));
    m_menu->setFixedSize(48, 48);
    m_menu->setCursor(Qt::PointingHandCursor);
    // The style's own panel (light grey or white when hovered or focused) would hide the white
    // icon; on the blue bar the press shows as a faint white circle instead.
    m_menu->setFocusPolicy(Qt::TabFocus);
    m_menu->setStyleSheet(StyleSheets::navbarMenuButton());
    m_menu->setToolTip(QStringLiteral("Menú"));
    connect(m_menu, &QToolButton::clicked, this, &Navbar::menuRequested);
    row->addWidget(m_menu);
    row->addStretch(1);

    // Raised over the page below it.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(AppColors::raisedShadow());
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(10);
    setGraphicsEffect(shadow);
}

void Navbar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::brandBlue());
}
