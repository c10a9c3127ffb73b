#include "ui/widgets/TextSeparator.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"

#include <QFontMetrics>
#include <QPainter>

TextSeparator::TextSeparator(const QString& text, QWidget* parent) : QWidget(parent), m_text(text.toUpper())
{
    QFont f = Fonts::poppins(14, QFont::Medium);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    setFont(f);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

QColor TextSeparator::lineColor()
{
    return AppColors::ruleOnBlue();
}

QSize TextSeparator::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_text), metrics.height() + bottomPadding + 1);
}

QSize TextSeparator::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void TextSeparator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetrics metrics(font());
    p.setFont(font());
    p.setPen(Qt::white);
    p.drawText(QPoint(0, metrics.ascent()), m_text);
    p.fillRect(QRect(0, height() - 1, width(), 1), lineColor());
}
