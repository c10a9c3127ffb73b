#include "ui/widgets/cards/WhiteCard.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/widgets/labels/FittedLabel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// The card body: a white rounded rectangle.
class CardPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(rect()), WhiteCard::radius, WhiteCard::radius);
    }
};

} // namespace

WhiteCard::WhiteCard(QWidget* content, const QString& title, const QMargins& margin, QWidget* parent)
    : QWidget(parent), m_shadow(QColor(0, 0, 0, 13), QPointF(0, 5), 5, 0, radius), m_title(title), m_content(content)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(margin);
    outer->setSpacing(0);

    m_panel = new CardPanel(this);
    m_panel->setObjectName(QStringLiteral("whiteCardPanel"));
    outer->addWidget(m_panel);

    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);

    if (!title.isEmpty()) {
        m_titleLabel = new FittedLabel(title, m_panel);
        m_titleLabel->setObjectName(QStringLiteral("whiteCardTitle"));
        m_titleLabel->setFont(Fonts::roboto(15, QFont::Bold));
        QPalette pal = m_titleLabel->palette();
        pal.setColor(QPalette::WindowText, AppColors::bodyText());
        m_titleLabel->setPalette(pal);
        column->addWidget(m_titleLabel);
        column->addSpacing(titleGap);

        m_divider = new QWidget(m_panel);
        m_divider->setObjectName(QStringLiteral("whiteCardDivider"));
        m_divider->setFixedHeight(1);
        m_divider->setAutoFillBackground(true);
        QPalette line = m_divider->palette();
        line.setColor(QPalette::Window, AppColors::cardRule());
        m_divider->setPalette(line);
        column->addWidget(m_divider);
        column->addSpacing(titleGap);
    }
    if (content) {
        content->setParent(m_panel);
        column->addWidget(content);
    }
    // Tall only when the content wants to be: a card of a few lines does not stretch down the page.
    const bool tall = content && (content->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag);
    setSizePolicy(QSizePolicy::Preferred, tall ? QSizePolicy::Expanding : QSizePolicy::Maximum);
}

void WhiteCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_shadow.paint(painter, m_panel->geometry()); // 5 % black, below the panel
}
