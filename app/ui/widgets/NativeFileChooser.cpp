#include "ui/widgets/NativeFileChooser.h"

#include <QApplication>
#include <QFileDialog>

std::optional<QString> NativeFileChooser::chooseFile()
{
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
