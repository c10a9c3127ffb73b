#include "ui/buttons/CustomIconButton.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

CustomIconButton::CustomIconButton(const QString& text, char32_t iconGlyph, QWidget* parent)
    : QAbstractButton(parent), m_glyph(iconGlyph)
{
    setText(text);
    init();
}

CustomIconButton::CustomIconButton(const QString& text, const QIcon& icon, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setIcon(icon);
    init();
}

void CustomIconButton::init()
{
    setFont(Fonts::poppins(16, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);

    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
    // The pressed colour must show the moment the button goes down and leave when it comes up.
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

void CustomIconButton::setOnPressed(std::function<void()> action)
{
    m_onPressed = std::move(action);
}

ButtonContent CustomIconButton::content() const
{
    ButtonContent c;
    c.text = text();
    c.font = font();
    c.glyph = m_glyph;
    c.icon = icon();
    return c;
}

QColor CustomIconButton::backgroundColor() const
{
    QColor color = AppColors::brandBlue();
    if (isDown())
        color.setAlpha(179); // 70 %
    return color;
}

QRectF CustomIconButton::contentRect() const
{
    const QSizeF size = content().size();
    return QRectF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0, size.width(), size.height());
}

QSize CustomIconButton::sizeHint() const
{
    const QSizeF size = content().size();
    // Fractions are rounded up so the text is not cut: content of 110.3 by 24 gives 111 + 40 = 151
    // by 64.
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
    // The hover wash is left out while pressed, so the translucent fill shows unchanged.
    if (underMouse() && !isDown()) {
        p.setBrush(QColor(255, 255, 255, 20));
        p.drawRoundedRect(body, r, r);
    }
    content().paint(p, body.adjusted(padding, padding, -padding, -padding), Qt::white);
}
