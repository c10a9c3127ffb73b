#pragma once

#include "platform/interfaces/HostKeyInfo.h"
#include "ui/dialogs/RoundedDialog.h"

// The question asked the first time a server is met: its address, key type and SHA-256
// fingerprint, with "Aceptar" (accept: the key is recorded) and "Rechazar" (reject; so are Esc and
// closing the window).
class HostKeyDialog : public RoundedDialog {
    Q_OBJECT
public:
    HostKeyDialog(const HostKeyInfo& info, QWidget* parent);

    static QString titleText() { return QStringLiteral("Servidor desconocido"); }
    static QString acceptText() { return QStringLiteral("Aceptar"); }
    static QString refuseText() { return QStringLiteral("Rechazar"); }
};
