/*
 * Builds one round of server questions as a form. Each prompt text goes through split, which
 * separates leading notes from the question; the notes become a paragraph and the question labels
 * a new input field. The fields are kept in m_fields in prompt order, and answers reads them back
 * in that order, so it should be called while the dialog still exists.
 */
#include "ui/dialogs/KeyboardInteractiveDialog.h"

#include "ui/dialogs/HostKeyText.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/IconFont.h"
#include "ui/widgets/inputs/CustomInputField.h"
#include "ui/widgets/inputs/CustomInputs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Servers end prompts with ": " for a terminal; on a field's label that only adds noise. PAM puts
// the notes that precede a question on lines of their own before it, so only the last line is
// the question itself.
struct PromptText {
    QString note;
    QString question;
};

// Trims first, so a final line break is not taken for the separator. "Code sent\nPassword: "
// becomes "Code sent\nPassword:", is cut at the break, and yields the note "Code sent" and the
// question "Password". Without a break the note stays empty.
PromptText split(const QString& prompt)
{
    QString text = prompt.trimmed();
    const qsizetype lastBreak = text.lastIndexOf(QLatin1Char('\n'));
    PromptText parts;
    if (lastBreak >= 0) {
        parts.note = text.left(lastBreak).trimmed();
        text = text.mid(lastBreak + 1).trimmed();
    }
    // Takes off every trailing colon, so a prompt of just ":" ends up empty and the constructor
    // labels its field "Respuesta". The trim afterwards removes the space left by a prompt such as
    // "Password :".
    while (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    parts.question = text.trimmed();
    return parts;
}

} // namespace

KeyboardInteractiveDialog::KeyboardInteractiveDialog(const KeyboardInteractiveRequest& request, QWidget* parent)
    : RoundedDialog(titleText(), Fonts::poppins(20, QFont::Medium), AppColors::titleText(), parent)
{
    setObjectName(QStringLiteral("keyboardInteractiveDialog"));
    setMaximumWidth(560);
    contentLayout()->addWidget(
        HostKeyText::paragraph(QStringLiteral("El servidor %1:%2 pide estos datos para iniciar la sesión de %3.")
                                   .arg(request.host)
                                   .arg(request.port)
                                   .arg(request.user),
                               this));
    for (const QString& text : {request.name.trimmed(), request.instruction.trimmed()}) {
        if (text.isEmpty())
            continue;
        QLabel* label = HostKeyText::paragraph(text, this);
        label->setObjectName(QStringLiteral("serverText"));
        contentLayout()->addWidget(label);
    }

    for (const KeyboardInteractivePrompt& prompt : request.prompts) {
        const PromptText parts = split(prompt.text);
        if (!parts.note.isEmpty())
            contentLayout()->addWidget(HostKeyText::paragraph(parts.note, this));
        const QString label = parts.question.isEmpty() ? QStringLiteral("Respuesta") : parts.question;
        auto* field = new CustomInputField(
            CustomInputs::loginInputDecoration(QString(), prompt.echo ? FaGlyph::user : FaGlyph::lock, label), this);
        // The size is read before the field is appended, so the names count from 0:
        // interactiveAnswer0, interactiveAnswer1.
        field->setObjectName(QStringLiteral("interactiveAnswer%1").arg(m_fields.size()));
        field->lineEdit()->setEchoMode(prompt.echo ? QLineEdit::Normal : QLineEdit::Password);
        field->lineEdit()->setFont(Fonts::poppins(16));
        field->setMinimumWidth(400);
        // Enter in any of the fields accepts the whole round, even while others are still empty.
        connect(field, &CustomInputField::returnPressed, this, &QDialog::accept);
        contentLayout()->addWidget(field);
        m_fields << field;
    }

    QPushButton* cancel = addAction(QStringLiteral("Cancelar"), AppColors::cancelAction());
    cancel->setObjectName(QStringLiteral("interactiveCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QPushButton* accept = addAction(QStringLiteral("Aceptar"), AppColors::confirmAction(), true);
    accept->setObjectName(QStringLiteral("interactiveAccept"));
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
    // A round may carry no prompts at all. Focusing "Aceptar" then keeps RoundedDialog::showEvent
    // from falling back to "Cancelar", the first action added.
    if (!m_fields.isEmpty())
        m_fields.constFirst()->lineEdit()->setFocus();
    else
        accept->setFocus();
}

QList<QString> KeyboardInteractiveDialog::answers() const
{
    QList<QString> answers;
    for (const CustomInputField* field : m_fields)
        answers << field->text();
    return answers;
}
