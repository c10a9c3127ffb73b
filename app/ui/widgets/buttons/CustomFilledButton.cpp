#include "ui/widgets/buttons/CustomFilledButton.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Breakpoints.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/WindowWidthWatcher.h"

#include <QPainter>

CustomFilledButton::CustomFilledButton(const QString& text, char32_t iconGlyph, QWidget* parent)
    : RaisedButton(text, iconGlyph, parent)
{
    init();
}

CustomFilledButton::CustomFilledButton(const QString& text, const QIcon& icon, QWidget* parent)
    : RaisedButton(text, icon, parent)
{
    init();
}

void CustomFilledButton::init()
{
    setFont(Fonts::poppins(18, QFont::Medium));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(fixedHeight);

    m_width = new WindowWidthWatcher(this);
    connect(m_width, &WindowWidthWatcher::windowWidthChanged, this, [this] {
        updateGeometry();
        update();
    });
}

int CustomFilledButton::horizontalPadding() const
{
    return m_width->windowWidth() < Breakpoints::compactWidth ? narrowSidePadding : wideSidePadding;
}

QSize CustomFilledButton::sizeHint() const
{
    const QSizeF size = content().size();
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
    QColor wash = Qt::transparent;
    if (isDown())
        wash = AppColors::pressWash();
    else if (underMouse())
        wash = AppColors::hoverWash();
    if (wash.alpha()) {
        p.setBrush(wash);
        p.drawRoundedRect(body, r, r);
    }
    paintFocusMark(p, body, r);
    const int pad = horizontalPadding();
    content().paint(p, body.adjusted(pad, verticalPadding, -pad, -verticalPadding), Qt::white);
}
