/*
 * Shows an unknown server's address and key and lets the user accept or refuse it. The dialog
 * stores nothing itself: the decision leaves as the QDialog result, which HostKeyDialogPrompt
 * turns into true or false.
 */
#include "ui/dialogs/HostKeyDialog.h"

#include "ui/dialogs/HostKeyText.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

HostKeyDialog::HostKeyDialog(const HostKeyInfo& info, QWidget* parent)
    : RoundedDialog(titleText(), Fonts::poppins(20, QFont::Medium), AppColors::titleText(), parent)
{
    setObjectName(QStringLiteral("hostKeyDialog"));
    setMaximumWidth(560);
    contentLayout()->addWidget(HostKeyText::paragraph(
        QStringLiteral("Es la primera vez que se conecta a %1:%2. El servidor se identifica con esta clave:")
            .arg(info.host)
            .arg(info.port),
        this));
    // The key has a label of its own, so the fingerprint can be selected apart from the running
    // text when it is compared.
    contentLayout()->addWidget(HostKeyText::keyLine(QStringLiteral("Clave"), info.keyType, info.fingerprint, this));
    contentLayout()->addWidget(HostKeyText::paragraph(
        QStringLiteral("Compruebe con el administrador del servidor que la huella coincide. Si la acepta, se "
                       "guardará y no se volverá a preguntar; la contraseña solo se envía a un servidor aceptado."),
        this));

    QPushButton* refuse = addAction(refuseText(), AppColors::cancelAction());
    refuse->setObjectName(QStringLiteral("hostKeyRefuse"));
    // Refusing ends in the same Rejected result as dismissing the dialog, so the prompt needs no
    // separate case for either; only Accepted counts as consent.
    connect(refuse, &QPushButton::clicked, this, &QDialog::reject);
    QPushButton* accept = addAction(acceptText(), AppColors::confirmAction(), true);
    accept->setObjectName(QStringLiteral("hostKeyAccept"));
    connect(accept, &QPushButton::clicked, this, &QDialog::accept);
    // Enter must not trust a key by accident: nothing is the default, Esc refuses.
    refuse->setFocus();
}
