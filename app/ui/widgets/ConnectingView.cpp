#include "ui/widgets/ConnectingView.h"

#include "platform/dots/ThreeBounceIndicator.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/IconFont.h"
#include "ui/theme/StyleSheets.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int gaugeButtonSize = 100;
constexpr int gaugeGlyphSize = 50;

} // namespace

ConnectingView::ConnectingView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ConnectingView"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(20);
    column->addStretch();

    m_gauge = new QPushButton(this);
    m_gauge->setObjectName(QStringLiteral("gaugeButton"));
    m_gauge->setFixedSize(gaugeButtonSize, gaugeButtonSize);
    m_gauge->setIcon(IconFont::icon(FaGlyph::gauge, AppColors::darkBlue()));
    m_gauge->setIconSize(QSize(gaugeGlyphSize, gaugeGlyphSize));
    m_gauge->setFocusPolicy(Qt::NoFocus);
    m_gauge->setStyleSheet(StyleSheets::roundGaugeButton(gaugeButtonSize / 2));
    auto* raised = new QGraphicsDropShadowEffect(m_gauge);
    raised->setBlurRadius(16);
    raised->setOffset(0, 4);
    raised->setColor(AppColors::raisedShadow());
    m_gauge->setGraphicsEffect(raised);
    column->addWidget(m_gauge, 0, Qt::AlignHCenter);

    m_dots = new ThreeBounceIndicator(30, Qt::white, this);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);

    auto* text = new QLabel(QStringLiteral("Conectando..."), this);
    text->setObjectName(QStringLiteral("connectingText"));
    QFont font = text->font();
    font.setPixelSize(20);
    font.setBold(true);
    text->setFont(font);
    text->setStyleSheet(StyleSheets::whiteText());
    auto* shadow = new QGraphicsDropShadowEffect(text);
    shadow->setBlurRadius(8);
    shadow->setOffset(1, 2);
    shadow->setColor(AppColors::connectingTextShadow());
    text->setGraphicsEffect(shadow);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch();
}

void ConnectingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0.1, AppColors::darkBlue());
    gradient.setColorAt(0.5, AppColors::accentBlue());
    gradient.setColorAt(0.9, AppColors::splashPale());
    painter.fillRect(rect(), gradient);
}
