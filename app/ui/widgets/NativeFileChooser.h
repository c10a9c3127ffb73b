#pragma once

#include "services/FileChooser.h"

// The desktop's own open-file and choose-folder dialogs, without title or starting folder.
class NativeFileChooser : public FileChooser {
public:
    std::optional<QString> chooseFile() override;
    std::optional<QString> chooseFolder() override;
};
