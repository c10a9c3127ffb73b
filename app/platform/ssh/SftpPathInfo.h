#pragma once

#include <QtGlobal>

// What an SFTP stat says about one path (links followed). A path that does not exist is not an
// error: `exists` is false and the rest is zero.
struct SftpPathInfo {
    bool exists = false;
    bool isDirectory = false;
    bool isRegularFile = false;
    quint32 permissions = 0; // the mode's permission bits (07777)
    quint64 size = 0;
};
