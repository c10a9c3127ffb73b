#pragma once

#include "ui/dialogs/RoundedDialog.h"

// "Confirmar eliminación" of one remote entry: "Aceptar" accepts, "Cancelar" rejects.
class SftpConfirmDialog : public RoundedDialog {
    Q_OBJECT
public:
    SftpConfirmDialog(const QString& name, QWidget* parent);
};
