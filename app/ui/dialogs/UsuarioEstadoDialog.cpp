/*
 * Confirms and then requests the switch of one account's state. The title, the wording of the
 * second action and its colour are all taken from the account while the dialog is built. "No"
 * rejects at once, whereas confirm() waits for the provider and accepts only when it has finished.
 */
#include "ui/dialogs/UsuarioEstadoDialog.h"

#include "datatables/UsuarioDTS.h"
#include "ui/theme/AppColors.h"

#include <QPointer>
#include <QPushButton>

namespace {

const QColor red = AppColors::noticeRed();
const QColor green = AppColors::doneGreen();

QFont titleFont()
{
    QFont font;
    font.setPixelSize(20);
    font.setBold(true);
    return font;
}

} // namespace

// The base class is initialised before the members, so the title reads `usuario` before it is
// moved into m_usuario. From there on only m_usuario may be used, and it must refer to an account.
UsuarioEstadoDialog::UsuarioEstadoDialog(UsuariosSistemaProvider& usuarios, UsuarioRef usuario, QWidget* parent)
    : RoundedDialog(UsuarioDTS::tituloConfirmacion(*usuario), titleFont(), AppColors::titleText(), parent),
      m_usuarios(usuarios), m_usuario(std::move(usuario))
{
    setObjectName(QStringLiteral("UsuarioEstadoDialog"));
    m_no = addAction(QStringLiteral("No"), AppColors::brandBlue());
    // Red for an active account, which is about to be switched off; green for an inactive one.
    m_confirm = addAction(UsuarioDTS::accionConfirmacion(*m_usuario), m_usuario->estado ? red : green);
    connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &UsuarioEstadoDialog::confirm);
}

UsuarioEstadoDialog* UsuarioEstadoDialog::open(QWidget* parent, UsuariosSistemaProvider& usuarios,
                                               const UsuarioRef& usuario)
{
    auto* dialog = new UsuarioEstadoDialog(usuarios, usuario, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->QDialog::open();
    return dialog;
}

void UsuarioEstadoDialog::confirm()
{
    // The dialog may be gone by the time the provider finishes; the guard is then null and nothing
    // is closed.
    QPointer<UsuarioEstadoDialog> self(this);
    m_usuarios.desactivarUsuario(m_usuario->_id).then(&m_usuarios, [self] {
        if (self)
            self->accept();
    });
}
