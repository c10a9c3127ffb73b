#include "ui/widgets/buttons/RaisedButton.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/FocusMark.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPainter>

RaisedButton::RaisedButton(const QString& text, char32_t iconGlyph, QWidget* parent)
    : QAbstractButton(parent), m_glyph(iconGlyph)
{
    setText(text);
    init();
}

RaisedButton::RaisedButton(const QString& text, const QIcon& icon, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setIcon(icon);
    init();
}

void RaisedButton::init()
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 3);
    shadow->setColor(AppColors::raisedShadow());
    setGraphicsEffect(shadow);

    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
    // The pressed look must show the moment the button goes down and leave when it comes up.
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

void RaisedButton::setOnPressed(std::function<void()> action)
{
    m_onPressed = std::move(action);
}

ButtonContent RaisedButton::content() const
{
    ButtonContent c;
    c.text = text();
    c.font = font();
    c.glyph = m_glyph;
    c.icon = icon();
    return c;
}

QRectF RaisedButton::contentRect() const
{
    const QSizeF size = content().size();
    return QRectF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0, size.width(), size.height());
}

void RaisedButton::paintFocusMark(QPainter& painter, const QRectF& body, qreal radius) const
{
    if (hasFocus())
        FocusMark::paintRing(painter, body, radius, Qt::white);
}

void RaisedButton::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
