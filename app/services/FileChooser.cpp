/*
 * Keeps one process-wide chooser, null until install() is called; installing another one replaces
 * it.
 */
#include "services/FileChooser.h"

namespace {
std::shared_ptr<FileChooser>& current()
{
    static std::shared_ptr<FileChooser> chooser;
    return chooser;
}
} // namespace

void FileChooser::install(std::shared_ptr<FileChooser> chooser)
{
    current() = std::move(chooser);
}

std::shared_ptr<FileChooser> FileChooser::installed()
{
    return current();
}
