#include "ui/buttons/CustomFilledButton.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Breakpoints.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/WindowWidthWatcher.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

CustomFilledButton::CustomFilledButton(const QString& text, char32_t iconGlyph, QWidget* parent)
    : QAbstractButton(parent), m_glyph(iconGlyph)
{
    setText(text);
    init();
}

CustomFilledButton::CustomFilledButton(const QString& text, const QIcon& icon, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setIcon(icon);
    init();
}

void CustomFilledButton::init()
{
    setFont(Fonts::poppins(18, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(fixedHeight);

    // Raised look: the button floats slightly above the form.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);

    m_width = new WindowWidthWatcher(this);
    connect(m_width, &WindowWidthWatcher::windowWidthChanged, this, [this] {
        updateGeometry();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
}

void CustomFilledButton::setOnPressed(std::function<void()> action)
{
    m_onPressed = std::move(action);
}

int CustomFilledButton::horizontalPadding() const
{
    return m_width->windowWidth() < Breakpoints::compactWidth ? narrowSidePadding : wideSidePadding;
}

ButtonContent CustomFilledButton::content() const
{
    ButtonContent c;
    c.text = text();
    c.font = font();
    c.glyph = m_glyph;
    c.icon = icon();
    return c;
}

QRectF CustomFilledButton::contentRect() const
{
    const QSizeF size = content().size();
    return QRectF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0, size.width(), size.height());
}

QSize CustomFilledButton::sizeHint() const
{
    const QSizeF size = content().size();
    // For content 100 px wide the hint is 100 + 2 * 60 = 220 in a narrow window and 100 + 2 * 20 =
    // 140 in a wide one. The expanding policy lets the layout go beyond it.
    return QSize(qCeil(size.width()) + 2 * horizontalPadding(), fixedHeight);
}

QSize CustomFilledButton::minimumSizeHint() const
{
    return sizeHint();
}

void CustomFilledButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::brandBlue());
    const QRectF body = rect();
    const qreal r = qMin<qreal>(radius, body.height() / 2.0);
    p.drawRoundedRect(body, r, r);
    // White wash for press and hover, as raised buttons do.
    int wash = 0;
    // Pressed is tested first because the pointer is normally still over the button while it is
    // held down.
    if (isDown())
        wash = 60;
    else if (underMouse())
        wash = 20;
    if (wash) {
        p.setBrush(QColor(255, 255, 255, wash));
        p.drawRoundedRect(body, r, r);
    }
    const int pad = horizontalPadding();
    content().paint(p, body.adjusted(pad, verticalPadding, -pad, -verticalPadding), Qt::white);
}
