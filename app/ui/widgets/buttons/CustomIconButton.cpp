#include "ui/widgets/buttons/CustomIconButton.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"

#include <QPainter>

CustomIconButton::CustomIconButton(const QString& text, char32_t iconGlyph, QWidget* parent)
    : RaisedButton(text, iconGlyph, parent)
{
    init();
}

CustomIconButton::CustomIconButton(const QString& text, const QIcon& icon, QWidget* parent)
    : RaisedButton(text, icon, parent)
{
    init();
}

void CustomIconButton::init()
{
    setFont(Fonts::poppins(16, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor CustomIconButton::backgroundColor() const
{
    QColor color = AppColors::brandBlue();
    if (isDown())
        color.setAlpha(179); // 70 %
    return color;
}

QSize CustomIconButton::sizeHint() const
{
    const QSizeF size = content().size();
    return QSize(qCeil(size.width()) + 2 * padding, qCeil(size.height()) + 2 * padding);
}

void CustomIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(backgroundColor());
    const QRectF body = rect();
    const qreal r = body.height() / 2.0; // stadium: fully round ends
    p.drawRoundedRect(body, r, r);
    if (underMouse() && !isDown()) {
        p.setBrush(AppColors::hoverWash());
        p.drawRoundedRect(body, r, r);
    }
    paintFocusMark(p, body, r);
    content().paint(p, body.adjusted(padding, padding, -padding, -padding), Qt::white);
}
