/*
 * Puts the toolkit's file and folder dialogs and the program's own question behind one interface,
 * each blocking until answered over the active window.
 */
#include "ui/dialogs/NativeFileChooser.h"

#include "ui/dialogs/ExistingFileDialog.h"

#include <QApplication>
#include <QFileDialog>

std::optional<QString> NativeFileChooser::chooseFile()
{
    // Cancelling gives an empty path, which callers receive as nullopt.
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow());
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> NativeFileChooser::chooseFolder()
{
    const QString path = QFileDialog::getExistingDirectory(QApplication::activeWindow());
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

FileChooser::ExistingFile NativeFileChooser::askAboutExisting(const QString& name)
{
    ExistingFileDialog dialog(name, QApplication::activeWindow());
    // Closing the question without accepting it counts as Cancel.
    return dialog.exec() == QDialog::Accepted ? dialog.answer() : ExistingFile::Cancel;
}
