#pragma once

#include <QFuture>
#include <QString>

#include <atomic>
#include <memory>

// Moves a finished local file to where the user wants it, off the UI thread: a rename when both
// places are on the same file system (instant, and it replaces what is there in one step),
// otherwise a copy that appears under the final name only when complete. The source is removed
// in every case. A cancel (the flag set) stops a copy and leaves nothing under the final name.
// The future fails with AppError whose text says what went wrong.
class LocalFileMove {
public:
    static QFuture<void> move(const QString& from, const QString& to, std::shared_ptr<std::atomic_bool> cancelled);
};
