#pragma once

#include "services/FileChooser.h"
#include "ui/dialogs/RoundedDialog.h"

// The question when a download would land on a file of the same name in the chosen folder:
// "Reemplazar", "Conservar ambos" (the new file gets a numbered name) or "Cancelar". Closing it
// any other way is "Cancelar".
class ExistingFileDialog : public RoundedDialog {
    Q_OBJECT
public:
    ExistingFileDialog(const QString& name, QWidget* parent);

    FileChooser::ExistingFile answer() const { return m_answer; }

private:
    FileChooser::ExistingFile m_answer = FileChooser::ExistingFile::Cancel;
};
