/*
 * Puts the three choices to the user and keeps the chosen one in m_answer, which the caller reads
 * through answer() after the dialog ends.
 */
#include "ui/dialogs/ExistingFileDialog.h"

#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ExistingFileDialog::ExistingFileDialog(const QString& name, QWidget* parent)
    : RoundedDialog(QStringLiteral("El archivo ya existe"), Fonts::poppins(20, QFont::Medium), QColor(0x21, 0x21, 0x21),
                    parent)
{
    setObjectName(QStringLiteral("existingFileDialog"));
    auto* text = new QLabel(QStringLiteral("Ya hay un archivo llamado ") + name +
                                QStringLiteral(" en la carpeta elegida. ¿Qué desea hacer?"),
                            this);
    // A file name may contain characters that look like markup; as plain text, a name such as
    // "<b>a</b>.txt" is shown literally.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    contentLayout()->addWidget(text);
    // Builds one click handler per answer. m_answer is set before accept(), because accept() emits
    // the signals on which a caller may read it. "Cancelar" goes to reject() and leaves the
    // initial Cancel in place.
    const auto answerWith = [this](FileChooser::ExistingFile answer) {
        return [this, answer] {
            m_answer = answer;
            accept();
        };
    };
    connect(addAction(QStringLiteral("Cancelar"), AppColors::noticeRed()), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(addAction(QStringLiteral("Conservar ambos"), AppColors::accentBlue()), &QPushButton::clicked, this,
            answerWith(FileChooser::ExistingFile::KeepBoth));
    connect(addAction(QStringLiteral("Reemplazar"), AppColors::accentBlue()), &QPushButton::clicked, this,
            answerWith(FileChooser::ExistingFile::Replace));
}
