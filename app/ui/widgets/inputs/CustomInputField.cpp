/*
 * Builds a form field from a plain line edit and paints the outline, fill and floating label
 * itself. Edits reach the outside through textChanged, after validation when that is automatic.
 * Validation and outside callers both set the error through setErrorText(), which keeps the
 * message, its label and the outline colour in step. Focus belongs to the inner edit, so an event
 * filter watches it and repaints this widget.
 */
#include "ui/widgets/inputs/CustomInputField.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/FocusMark.h"
#include "ui/theme/IconFont.h"
#include "ui/theme/StyleSheets.h"
#include "ui/widgets/inputs/CustomInputs.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int sidePadding = 12;
constexpr int labelInset = 12; // where the floating label starts on the top edge
constexpr int notchGap = 4;    // space between the label and the broken outline
} // namespace

CustomInputField::CustomInputField(const InputDecoration& decoration, QWidget* parent)
    : QWidget(parent), m_decoration(decoration)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto* column = new QVBoxLayout(this);
    // The label sits on the box's top edge, half above it.
    column->setContentsMargins(0, (labelHeight() + 1) / 2, 0, 0);
    column->setSpacing(4);

    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("fieldBox"));
    m_box->setFixedHeight(boxHeight);
    auto* row = new QHBoxLayout(m_box);
    row->setContentsMargins(sidePadding, 0, sidePadding, 0);
    row->setSpacing(sidePadding);
    // Without an icon no label is created and m_icon stays null, so the text starts right at the
    // side padding.
    if (decoration.icon != 0) {
        m_icon = new QLabel(m_box);
        m_icon->setObjectName(QStringLiteral("fieldIcon"));
        m_icon->setFixedSize(iconSize, iconSize);
        m_icon->setPixmap(IconFont::pixmap(decoration.icon, iconSize, CustomInputs::hintColor(), devicePixelRatioF()));
        row->addWidget(m_icon);
    }
    m_edit = new QLineEdit(m_box);
    m_edit->setFrame(false);
    m_edit->setFont(CustomInputs::hintFont());
    m_edit->setPlaceholderText(decoration.hintText);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::PlaceholderText, decoration.hintColor.value_or(CustomInputs::hintColor()));
    pal.setColor(QPalette::Base, Qt::transparent);
    if (decoration.textColor)
        pal.setColor(QPalette::Text, *decoration.textColor);
    m_edit->setPalette(pal);
    // The box paints the fill. Under the application's style sheet the palette's transparent
    // base is not enough: the style would paint an opaque panel over a tinted fill.
    m_edit->setStyleSheet(StyleSheets::bareLineEdit());
    // Focus events go to the edit, not to this widget; without the filter the outline would keep
    // its old colour and width.
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);
    column->addWidget(m_box);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("fieldError"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(CustomInputs::errorFont());
    m_errorLabel->setContentsMargins(sidePadding, 0, sidePadding, 0);
    QPalette errPal = m_errorLabel->palette();
    errPal.setColor(QPalette::WindowText, CustomInputs::errorColor());
    m_errorLabel->setPalette(errPal);
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);

    // Focus given to the field, by code or as a form's first stop, lands in the edit.
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Validation comes before the signal, so a listener that asks hasError() gets the answer
        // for the new text.
        if (m_autoValidate)
            validate();
        Q_EMIT textChanged(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, &CustomInputField::returnPressed);
}

QString CustomInputField::text() const
{
    return m_edit->text();
}

void CustomInputField::setText(const QString& text)
{
    m_edit->setText(text);
}

void CustomInputField::setValidator(Validator validator)
{
    m_validator = std::move(validator);
}

bool CustomInputField::validate()
{
    // With no validator the message is cleared and the field counts as valid, which also wipes an
    // error set from outside through setErrorText().
    setErrorText(m_validator ? m_validator(m_edit->text()) : QString());
    return !hasError();
}

void CustomInputField::setAutoValidate(bool on)
{
    m_autoValidate = on;
}

void CustomInputField::setErrorText(const QString& message)
{
    // An unchanged message needs no new layout or repaint, which matters when every keystroke
    // validates.
    if (message == m_error)
        return;
    m_error = message;
    m_errorLabel->setText(message);
    // Hiding the empty label gives its height back to the form; a shown message makes the field
    // taller.
    m_errorLabel->setVisible(!message.isEmpty());
    // The outline colour depends on the error, so this widget must repaint as well as the label.
    update();
}

void CustomInputField::setTrailingWidget(QWidget* widget)
{
    auto* row = static_cast<QHBoxLayout*>(m_box->layout());
    if (m_trailing) {
        row->removeWidget(m_trailing);
        // The old widget is deleted from the event loop, so it can be replaced even from within
        // one of its own signals.
        m_trailing->deleteLater();
    }
    m_trailing = widget;
    // Adding it to the row makes the box its parent, so the field owns it from here on. Null just
    // leaves the end of the box empty.
    if (widget)
        row->addWidget(widget);
}

QColor CustomInputField::outlineColor() const
{
    return CustomInputs::outlineColor(isEnabled(), m_edit->hasFocus(), hasError());
}

int CustomInputField::outlineWidth() const
{
    return m_edit->hasFocus() ? FocusMark::fieldOutlineWidth : CustomInputs::outlineWidth;
}

QRect CustomInputField::boxRect() const
{
    // The box is a direct child, so its geometry is already in this widget's coordinates and
    // paintEvent() can use it as it is.
    return m_box->geometry();
}

int CustomInputField::labelHeight() const
{
    // The constructor leaves half of this, rounded up, above the box: a 25 px label needs (25 + 1)
    // / 2 = 13 px. Without that margin the label's upper half would be cut off.
    return QFontMetrics(CustomInputs::labelFont()).height();
}

void CustomInputField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen paints half its width on each side of the path. Moving the path in by that half keeps
    // the whole outline inside the box at either width.
    const qreal halfPen = outlineWidth() / 2.0;
    const QRectF box = QRectF(boxRect()).adjusted(halfPen, halfPen, -halfPen, -halfPen);

    const QFont labelFont = CustomInputs::labelFont();
    const QFontMetricsF metrics(labelFont);
    const bool hasLabel = !m_decoration.labelText.isEmpty();
    const qreal labelWidth = hasLabel ? metrics.horizontalAdvance(m_decoration.labelText) : 0.0;
    // The label's rectangle is centred on the box's top edge and has no width when there is no
    // text.
    const QRectF label(box.left() + labelInset, box.top() - metrics.height() / 2.0, labelWidth, metrics.height());

    // The fill goes first so that the outline and label are drawn over it.
    if (m_decoration.fillColor) {
        p.setPen(Qt::NoPen);
        p.setBrush(*m_decoration.fillColor);
        p.drawRoundedRect(box, CustomInputs::outlineRadius, CustomInputs::outlineRadius);
    }
    // The outline breaks where the label crosses it.
    p.save();
    if (hasLabel) {
        QPainterPath clip;
        clip.addRect(rect());
        QPainterPath notch;
        // The gap is 4 px wider than the text on each side. With a 1 px outline the box starts at
        // 0.5 and the label at 12.5, so a 40 px label opens the outline from 8.5 to 56.5.
        notch.addRect(label.adjusted(-notchGap, 0, notchGap, 0));
        p.setClipPath(clip.subtracted(notch));
    }
    p.setPen(QPen(outlineColor(), outlineWidth()));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, CustomInputs::outlineRadius, CustomInputs::outlineRadius);
    // This drops the clip; the label sits inside the notch and would not show with it still set.
    p.restore();

    if (hasLabel) {
        p.setFont(labelFont);
        p.setPen(isEnabled() ? m_decoration.labelColor.value_or(CustomInputs::labelColor())
                             : AppColors::disabledText());
        // drawText() with a point takes the baseline, so the ascent is added to the label's top.
        p.drawText(QPointF(label.left(), label.top() + metrics.ascent()), m_decoration.labelText);
    }
}

void CustomInputField::mousePressEvent(QMouseEvent* event)
{
    // A click anywhere on the field (label, icon, padding) puts the cursor in it.
    m_edit->setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void CustomInputField::changeEvent(QEvent* event)
{
    // Both the outline and the label change colour with the enabled state.
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

bool CustomInputField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The event is only observed; the edit must still receive it to show its cursor.
    return QWidget::eventFilter(watched, event);
}
