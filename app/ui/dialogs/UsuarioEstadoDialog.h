#pragma once

#include "providers/UsuariosSistemaProvider.h"
#include "ui/dialogs/RoundedDialog.h"

class QPushButton;

// Asks before an account is switched on or off: "¿Está seguro de Desactivarlo?" for an active
// account, "¿Está seguro de Activarlo?" for an inactive one, worded when it opens. "No" closes;
// the second action switches the account and closes once the switch has ended. The switch never
// fails outwardly, so the dialog always closes; a refused switch only leaves the row unchanged.
class UsuarioEstadoDialog : public RoundedDialog {
    Q_OBJECT
public:
    UsuarioEstadoDialog(UsuariosSistemaProvider& usuarios, UsuarioRef usuario, QWidget* parent);

    static UsuarioEstadoDialog* open(QWidget* parent, UsuariosSistemaProvider& usuarios, const UsuarioRef& usuario);

    QPushButton* noButton() const { return m_no; }
    QPushButton* confirmButton() const { return m_confirm; }

private:
    void confirm();

    UsuariosSistemaProvider& m_usuarios;
    UsuarioRef m_usuario;
    QPushButton* m_no;
    QPushButton* m_confirm;
};
