/*
 * Asks for confirmation and then has the catalogue delete one host, identified by the id and owner
 * copied in at construction. confirm() builds the dialog and returns at once, "Aceptar" runs
 * deleteHost(), and the outcome arrives later through the future that eliminarHost() returns. The
 * dialog may be gone by then, so the continuations are tied to the catalogue and reach the dialog
 * only through a guarded pointer.
 */
#include "ui/dialogs/DeleteHostDialog.h"

#include "models/AppError.h"
#include "providers/sshConexionProvider.h"
#include "services/NotificationsService.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/FocusMark.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/StyleSheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* textButton(const QString& text, const QColor& color, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Fonts::poppins(14, QFont::Medium));
    button->setStyleSheet(StyleSheets::deleteDialogAction(color));
    return button;
}

} // namespace

DeleteHostDialog::DeleteHostDialog(sshConexionProvider& catalogue, QString hostId, QString owner, QWidget* parent)
    : QDialog(parent), m_catalogue(catalogue), m_hostId(std::move(hostId)), m_owner(std::move(owner))
{
    setWindowTitle(QStringLiteral("Eliminar Host"));
    // Application-wide modality holds only for a plain show(); confirm() uses open(), which makes
    // the dialog window-modal while it is up.
    setModal(true);

    auto* title = new QLabel(QStringLiteral("Eliminar Host"), this);
    title->setFont(Fonts::poppins(22, QFont::Normal));
    auto* text = new QLabel(QStringLiteral("¿Está seguro de eliminar el host?"), this);
    text->setFont(Fonts::poppins(15, QFont::Normal));
    text->setWordWrap(true);

    m_cancel = textButton(QStringLiteral("Cancelar"), AppColors::cancelAction(), this);
    m_accept = textButton(QStringLiteral("Aceptar"), AppColors::accentBlue(), this);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_accept, &QPushButton::clicked, this, &DeleteHostDialog::deleteHost);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_accept);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(16);
    column->addWidget(title);
    column->addWidget(text);
    column->addLayout(buttons);
    setMinimumWidth(320);
}

DeleteHostDialog* DeleteHostDialog::confirm(QWidget* parent, sshConexionProvider& catalogue, const QString& hostId,
                                            const QString& owner)
{
    auto* dialog = new DeleteHostDialog(catalogue, hostId, owner, parent);
    // Accepting, rejecting or closing all delete the dialog, so the pointer returned here must not
    // be kept past that moment without a guard.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void DeleteHostDialog::deleteHost()
{
    QPointer<DeleteHostDialog> self(this);
    // The catalogue outlives the dialog: the outcome is reported even if the dialog went away.
    m_catalogue.eliminarHost(m_hostId, m_owner)
        .then(&m_catalogue,
              [self] {
                  if (self)
                      self->accept();
                  NotificationsService::showSnackbar(QStringLiteral("Eliminado correctamente"));
              })
        .onFailed(&m_catalogue, [](const AppError&) {
            // The catalogue has shown the failure; the dialog stays open.
        });
}
