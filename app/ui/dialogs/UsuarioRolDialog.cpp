/*
 * Offers the roles in a combo box and sends the picked one to the provider. m_seleccion holds the
 * choice throughout: it starts as the account's role, follows the user's picks and is what
 * assign() sends. The box itself is not read on "Okay".
 */
#include "ui/dialogs/UsuarioRolDialog.h"

#include "datatables/UsuarioDTS.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/StyleSheets.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QFont titleFont()
{
    QFont font;
    font.setPixelSize(22);
    font.setBold(true);
    return font;
}

} // namespace

// m_seleccion reads the member m_usuario, as the parameter has been moved from by then. This
// relies on m_usuario being declared before m_seleccion in the class.
UsuarioRolDialog::UsuarioRolDialog(UsuariosSistemaProvider& usuarios, UsuarioRef usuario, QWidget* parent)
    : RoundedDialog(QStringLiteral("Asignar Rol"), titleFont(), AppColors::blueGrey(), parent), m_usuarios(usuarios),
      m_usuario(std::move(usuario)), m_seleccion(m_usuario->rol)
{
    setObjectName(QStringLiteral("UsuarioRolDialog"));
    auto* line = new QLabel(QStringLiteral("Elije el rol para el usuario:"), this);
    line->setFont(Fonts::poppins(15));

    m_selector = new QComboBox(this);
    m_selector->setObjectName(QStringLiteral("UsuarioRolSelector"));
    m_selector->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_selector->setMinimumHeight(48);
    m_selector->setFont(Fonts::poppins(15));
    m_selector->setStyleSheet(StyleSheets::roleSelector());
    // Each entry carries its role value as item data beside the visible text; the lookup and the
    // handler below work with that value.
    for (const auto& [texto, valor] : UsuarioDTS::opcionesRol())
        m_selector->addItem(texto, valor);
    // findData() gives -1 for a role that is not offered, and index -1 leaves the box without a
    // selection.
    m_selector->setCurrentIndex(m_selector->findData(m_seleccion));
    // activated is emitted for a pick by the user and not for setCurrentIndex(), so a role outside
    // the list stays in m_seleccion until something is picked.
    connect(m_selector, &QComboBox::activated, this,
            [this](int index) { m_seleccion = m_selector->itemData(index).toString(); });

    contentLayout()->addWidget(line);
    contentLayout()->addWidget(m_selector);

    m_cancel = addAction(QStringLiteral("Cancelar"), AppColors::brandBlue());
    m_okay = addAction(QStringLiteral("Okay"), AppColors::brandBlue(), true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_okay, &QPushButton::clicked, this, &UsuarioRolDialog::assign);
    m_selector->setFocus(Qt::OtherFocusReason);
}

UsuarioRolDialog* UsuarioRolDialog::open(QWidget* parent, UsuariosSistemaProvider& usuarios, const UsuarioRef& usuario)
{
    auto* dialog = new UsuarioRolDialog(usuarios, usuario, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qualified because the static open() hides QDialog's own, which shows the dialog window-modal
    // and returns at once.
    dialog->QDialog::open();
    return dialog;
}

void UsuarioRolDialog::assign()
{
    // Guards against the dialog being closed and deleted before the provider answers. The handlers
    // are bound to the provider rather than to the dialog, so they can still run then.
    QPointer<UsuarioRolDialog> self(this);
    m_usuarios.privilegiarUsuario(m_usuario->_id, m_seleccion)
        .then(&m_usuarios,
              [self] {
                  if (self)
                      self->accept();
              })
        .onFailed(&m_usuarios, [] {
            // The provider has shown the failure; the dialog stays open for another choice.
        });
}
