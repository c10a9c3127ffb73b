#pragma once

#include <QList>
#include <QString>

// One entry of a remote folder listing as the server sent it: the bare file name and the
// "long name" (the ls -l style line of an SFTP version 3 name reply).
struct SftpEntry {
    QString name;
    QString longName;
};

using SftpEntryList = QList<SftpEntry>;
