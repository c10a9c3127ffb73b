/*
 * Lays out the passphrase question from top to bottom: what is asked, a complaint on a repeated
 * attempt, the hidden field, and what can be said about keeping the passphrase. Both ways of
 * answering pass through submit, which accepts only a non-empty field. The caller then reads
 * passphrase and keep from the accepted dialog.
 */
#include "ui/dialogs/PassphraseDialog.h"

#include "ui/dialogs/HostKeyText.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/IconFont.h"
#include "ui/widgets/inputs/CustomInputField.h"
#include "ui/widgets/inputs/CustomInputs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PassphraseDialog::PassphraseDialog(const PassphraseRequest& request, Keeping keeping, bool keptOneFailed,
                                   QWidget* parent)
    : RoundedDialog(titleText(), Fonts::poppins(20, QFont::Medium), AppColors::titleText(), parent),
      m_field(new CustomInputField(CustomInputs::loginInputDecoration(QStringLiteral("Ingrese la frase de contraseña"),
                                                                      FaGlyph::lock, titleText()),
                                   this))
{
    setObjectName(QStringLiteral("passphraseDialog"));
    setMaximumWidth(560);
    contentLayout()->addWidget(HostKeyText::paragraph(
        QStringLiteral("La clave privada \"%1\" está protegida con una frase de contraseña. Escríbala para "
                       "conectarse a %2:%3.")
            .arg(request.keyFile)
            .arg(request.host)
            .arg(request.port),
        this));
    // The first attempt is number 0 and shows no complaint. From 1 on, keptOneFailed picks which
    // of the two texts explains the failure; on attempt 0 that flag has no effect.
    if (request.attempt > 0) {
        QLabel* wrong = HostKeyText::paragraph(keptOneFailed ? keptFailedText() : wrongText(), this);
        wrong->setObjectName(QStringLiteral("passphraseWrong"));
        QPalette palette = wrong->palette();
        palette.setColor(QPalette::WindowText, AppColors::errorText());
        wrong->setPalette(palette);
        contentLayout()->addWidget(wrong);
    }

    m_field->setObjectName(QStringLiteral("passphraseField"));
    m_field->lineEdit()->setEchoMode(QLineEdit::Password);
    m_field->lineEdit()->setFont(Fonts::poppins(16));
    m_field->setMinimumWidth(400); // room for a key path on a line or two
    contentLayout()->addWidget(m_field);

    // The checkbox is created only when keeping is offered and starts unchecked, so keeping takes
    // a deliberate tick. With Keeping::none neither branch runs and nothing is shown.
    if (keeping == Keeping::offered) {
        m_keep = new QCheckBox(keepText(), this);
        m_keep->setObjectName(QStringLiteral("passphraseKeep"));
        m_keep->setFont(Fonts::poppins(14));
        m_keep->setCursor(Qt::PointingHandCursor);
        contentLayout()->addWidget(m_keep);
    } else if (keeping == Keeping::unavailable) {
        QLabel* note = HostKeyText::paragraph(cannotKeepText(), this);
        note->setObjectName(QStringLiteral("passphraseCannotKeep"));
        QPalette palette = note->palette();
        palette.setColor(QPalette::WindowText, AppColors::linkGrey());
        note->setPalette(palette);
        contentLayout()->addWidget(note);
    }

    QPushButton* cancel = addAction(QStringLiteral("Cancelar"), AppColors::cancelAction());
    cancel->setObjectName(QStringLiteral("passphraseCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QPushButton* accept = addAction(QStringLiteral("Aceptar"), AppColors::confirmAction(), true);
    accept->setObjectName(QStringLiteral("passphraseAccept"));
    // Goes to submit and not straight to accept, as Enter does below; otherwise an empty answer
    // could leave the dialog.
    connect(accept, &QPushButton::clicked, this, &PassphraseDialog::submit);
    connect(m_field, &CustomInputField::returnPressed, this, &PassphraseDialog::submit);
    m_field->lineEdit()->setFocus();
}

QString PassphraseDialog::passphrase() const
{
    return m_field->text();
}

// m_keep stays null unless keeping was offered, and the answer is then false.
bool PassphraseDialog::keep() const
{
    return m_keep && m_keep->isChecked();
}

void PassphraseDialog::submit()
{
    // An empty passphrase opens no encrypted key; trying it would only spend one of the attempts.
    if (m_field->text().isEmpty()) {
        // The dialog stays open with the message on the field, so the user can type and answer
        // again.
        m_field->setErrorText(QStringLiteral("Escriba la frase de contraseña"));
        return;
    }
    accept();
}
