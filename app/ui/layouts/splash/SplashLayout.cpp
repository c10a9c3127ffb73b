/*
 * Lays out the splash as a single column of badge, dots and caption, and paints the gradient
 * behind it. The constructor makes the children once and paintEvent fills only the background, so
 * nothing here decides when the splash ends. Of the children, just the dots are kept in a member,
 * for indicator() to hand out.
 */
#include "ui/layouts/splash/SplashLayout.h"

#include "platform/dots/ThreeBounceIndicator.h"
#include "ui/layouts/splash/SplashBadge.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/StyleSheets.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

SplashLayout::SplashLayout(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SplashLayout"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Shares the spare height equally with the stretch at the end, which keeps the group
    // vertically centred at any window size.
    column->addStretch(1);

    auto* badge = new SplashBadge(this);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(30);

    m_dots = new ThreeBounceIndicator(30, Qt::white, this);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    auto* text = new QLabel(QStringLiteral("Verificando..."), this);
    text->setObjectName(QStringLiteral("splashText"));
    QFont font = Fonts::poppins(20, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    text->setFont(font);
    text->setStyleSheet(StyleSheets::whiteTextOnClear());
    text->setAlignment(Qt::AlignCenter);
    auto* textShadow = new QGraphicsDropShadowEffect(text);
    textShadow->setColor(AppColors::textShadow());
    textShadow->setOffset(2, 2);
    textShadow->setBlurRadius(8);
    text->setGraphicsEffect(textShadow);
    column->addWidget(text, 0, Qt::AlignHCenter);

    column->addStretch(1);
}

void SplashLayout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Built from the current rect on each paint, so the diagonal follows a resize. Before 0.1 and
    // after 0.9 the end colours continue flat.
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0.1, AppColors::darkBlue());
    gradient.setColorAt(0.5, AppColors::accentBlue());
    gradient.setColorAt(0.9, AppColors::splashPale());
    p.fillRect(rect(), gradient);
}
