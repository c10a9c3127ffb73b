#pragma once

#include "services/FileChooser.h"

// The desktop's own open-file and choose-folder dialogs, without title or starting folder, and the
// question about a name already taken.
class NativeFileChooser : public FileChooser {
public:
    std::optional<QString> chooseFile() override;
    std::optional<QString> chooseFolder() override;
    // The program's own question (ExistingFileDialog): the desktop has none for this.
    ExistingFile askAboutExisting(const QString& name) override;
};
