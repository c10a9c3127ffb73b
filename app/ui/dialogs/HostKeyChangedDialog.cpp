/*
 * Builds the warning from a HostKeyInfo: what happened, the earlier key if known, the key now
 * presented, and which known_hosts entry to delete. It only informs, and its single button just
 * closes it.
 */
#include "ui/dialogs/HostKeyChangedDialog.h"

#include "ui/dialogs/HostKeyText.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

HostKeyChangedDialog::HostKeyChangedDialog(const HostKeyInfo& info, QWidget* parent)
    : RoundedDialog(titleText(), Fonts::poppins(20, QFont::Medium), AppColors::errorText(), parent)
{
    setObjectName(QStringLiteral("hostKeyChangedDialog"));
    setMaximumWidth(600);
    contentLayout()->addWidget(HostKeyText::paragraph(
        QStringLiteral("%1:%2 presenta una clave distinta de la que se aceptó antes. Alguien podría estar "
                       "interceptando la conexión (ataque de intermediario), o el servidor cambió su clave. "
                       "No se ha conectado y no se ha enviado la contraseña.")
            .arg(info.host)
            .arg(info.port),
        this));
    // The earlier key is shown only when its fingerprint is known; otherwise the caption would
    // stand over an empty value.
    if (!info.previousFingerprint.isEmpty()) {
        contentLayout()->addWidget(HostKeyText::keyLine(QStringLiteral("Clave aceptada:"), info.previousKeyType,
                                                        info.previousFingerprint, this));
    }
    contentLayout()->addWidget(
        HostKeyText::keyLine(QStringLiteral("Clave presentada:"), info.keyType, info.fingerprint, this));
    // Line numbers count from 1, so zero or less means the line is not known. With 12 the text
    // reads "la línea 12 de" and the path; with 0 it speaks of this server's line in that file.
    const QString where = info.knownHostsLine > 0
                              ? QStringLiteral("la línea %1 de %2").arg(info.knownHostsLine).arg(info.knownHostsPath)
                              : QStringLiteral("la línea de este servidor en %1").arg(info.knownHostsPath);
    contentLayout()->addWidget(HostKeyText::paragraph(
        QStringLiteral("Si el cambio es legítimo (por ejemplo, el servidor se reinstaló), borre %1 y vuelva a "
                       "conectar: se le preguntará por la nueva clave.")
            .arg(where),
        this));

    QPushButton* close = addAction(QStringLiteral("Cerrar"), AppColors::confirmAction(), true);
    close->setObjectName(QStringLiteral("hostKeyChangedClose"));
    // Closing this way yields Accepted, yet it approves nothing:
    // HostKeyDialogPrompt::finishFront() ignores the result for a warning.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
