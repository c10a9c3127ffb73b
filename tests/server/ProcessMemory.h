#pragma once

#include <QByteArray>
#include <QString>

// What a running process of this machine holds in its memory, read through /proc/<pid>/mem (the
// tests run as the server's own user or as root): the live heap, stacks and mapped files. The
// sanitizers' shadow and reserve areas (huge and empty) are left out.
class ProcessMemory {
public:
    // Whether `needle` is anywhere in the process's readable memory; `problem` says why it could
    // not be read at all.
    static bool contains(qint64 pid, const QByteArray& needle, QString* problem = nullptr);
};
