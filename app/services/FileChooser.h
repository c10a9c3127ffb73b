#pragma once

#include <QString>

#include <memory>
#include <optional>

// The desktop's file and folder choosers, behind an interface so that tests can answer them.
// The window installs the native dialogs; nothing installed means every question is cancelled.
class FileChooser {
public:
    virtual ~FileChooser() = default;

    // One local file of any type; nothing when cancelled.
    virtual std::optional<QString> chooseFile() = 0;
    // A local folder; nothing when cancelled.
    virtual std::optional<QString> chooseFolder() = 0;
    // The chosen folder already holds a file called `name`, which a file about to be saved there
    // would replace: what the user wants done.
    enum class ExistingFile { Replace, KeepBoth, Cancel };
    virtual ExistingFile askAboutExisting(const QString& name) = 0;

    static void install(std::shared_ptr<FileChooser> chooser);
    static std::shared_ptr<FileChooser> installed();
};
