#include "ui/dialogs/SftpConfirmDialog.h"

#include "ui/theme/Fonts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SftpConfirmDialog::SftpConfirmDialog(const QString& name, QWidget* parent)
    : RoundedDialog(QStringLiteral("Confirmar eliminación"), Fonts::poppins(20, QFont::Medium),
                    QColor(0x21, 0x21, 0x21), parent)
{
    auto* text = new QLabel(QStringLiteral("¿Estás seguro de que quieres eliminar ") + name + QLatin1Char('?'), this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    contentLayout()->addWidget(text);
    connect(addAction(QStringLiteral("Cancelar"), QColor(0xF4, 0x43, 0x36)), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(addAction(QStringLiteral("Aceptar"), QColor(0x21, 0x96, 0xF3)), &QPushButton::clicked, this,
            &QDialog::accept);
}
