#pragma once

#include "platform/interfaces/HostKeyInfo.h"
#include "ui/dialogs/RoundedDialog.h"

// The warning shown when a server presents another key than the one accepted before. Nothing is
// asked: the connection has been refused already. It names both keys and the known_hosts line to
// remove when the change is expected.
class HostKeyChangedDialog : public RoundedDialog {
    Q_OBJECT
public:
    HostKeyChangedDialog(const HostKeyInfo& info, QWidget* parent);

    static QString titleText() { return QStringLiteral("¡La identidad del servidor ha cambiado!"); }
};
