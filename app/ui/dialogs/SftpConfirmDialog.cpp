/*
 * Asks a yes or no question about deleting the named entry and reports the answer only as the
 * dialog's result; the deletion itself is left to the caller.
 */
#include "ui/dialogs/SftpConfirmDialog.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SftpConfirmDialog::SftpConfirmDialog(const QString& name, QWidget* parent)
    : RoundedDialog(QStringLiteral("Confirmar eliminación"), Fonts::poppins(20, QFont::Medium), AppColors::titleText(),
                    parent)
{
    auto* text = new QLabel(QStringLiteral("¿Estás seguro de que quieres eliminar ") + name + QLatin1Char('?'), this);
    // Names may contain markup characters; plain text shows them literally.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    contentLayout()->addWidget(text);
    // Added first, so it holds the focus on opening.
    connect(addAction(QStringLiteral("Cancelar"), AppColors::cancelAction()), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(addAction(QStringLiteral("Aceptar"), AppColors::confirmAction()), &QPushButton::clicked, this,
            &QDialog::accept);
}
