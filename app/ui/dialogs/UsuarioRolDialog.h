#pragma once

#include "providers/UsuariosSistemaProvider.h"
#include "ui/dialogs/RoundedDialog.h"

class QComboBox;
class QPushButton;

// "Asignar Rol": picks "Usuario" (USER_ROLE) or "Desarrollador" (DEV_ROLE) for an account. The
// selection starts at the account's current role; a role outside the two choices (an account
// without one) selects nothing and "Okay" sends it unchanged. "Okay" assigns and waits: on
// success the dialog closes (the account leaves the list); on failure the provider has shown why
// and the dialog stays open.
class UsuarioRolDialog : public RoundedDialog {
    Q_OBJECT
public:
    UsuarioRolDialog(UsuariosSistemaProvider& usuarios, UsuarioRef usuario, QWidget* parent);

    static UsuarioRolDialog* open(QWidget* parent, UsuariosSistemaProvider& usuarios, const UsuarioRef& usuario);

    QString seleccion() const { return m_seleccion; }
    QComboBox* selector() const { return m_selector; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* okayButton() const { return m_okay; }

private:
    void assign();

    UsuariosSistemaProvider& m_usuarios;
    UsuarioRef m_usuario;
    QString m_seleccion;
    QComboBox* m_selector;
    QPushButton* m_cancel;
    QPushButton* m_okay;
};
