/*
 * Joins the digit boxes to an error line and passes their edits on as its own signals. Each text
 * change is announced first; a full code is then validated and the focus let go. The message label
 * holds the only record of the last result.
 */
#include "ui/widgets/inputs/CodeEntry.h"

#include "providers/AuthValidators.h"
#include "ui/widgets/inputs/CodeBoxes.h"
#include "ui/widgets/inputs/CustomInputs.h"

#include <QLabel>
#include <QVBoxLayout>

CodeEntry::CodeEntry(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("codeEntry"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_boxes = new CodeBoxes(this);
    column->addWidget(m_boxes, 0, Qt::AlignHCenter);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("codeError"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFont(CustomInputs::errorFont());
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, CustomInputs::errorColor());
    m_message->setPalette(palette);
    m_message->hide();
    column->addWidget(m_message);

    setFocusProxy(m_boxes);
    connect(m_boxes, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Listeners hear of the sixth digit before validate() runs, so during this signal the
        // message is still the one from the previous check.
        Q_EMIT codeChanged(text);
        if (text.size() == AuthValidators::codeLength) {
            validate();
            // Letting go without a new holder would leave the keys nowhere; the next stop of the
            // window's Tab order takes them.
            if (m_boxes->hasFocus())
                focusNextChild();
            else
                m_boxes->clearFocus();
        }
    });
    connect(m_boxes, &QLineEdit::returnPressed, this, &CodeEntry::submitted);
}

QString CodeEntry::code() const
{
    return m_boxes->text();
}

bool CodeEntry::validate()
{
    // The rule returns nothing for an acceptable code, so the presence of a message decides both
    // the label's visibility and the result.
    const std::optional<QString> message = AuthValidators::verificationCode(code());
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
    return !message.has_value();
}

QString CodeEntry::errorText() const
{
    // isVisible() is also false while a parent is hidden, so this returns an empty string until
    // the page is on screen, even after a failed check.
    return m_message->isVisible() ? m_message->text() : QString();
}
