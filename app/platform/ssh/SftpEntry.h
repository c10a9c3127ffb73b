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

// The most entries of one folder a listing reads: it stops there, so a folder of millions of
// names neither fills memory nor keeps the browser waiting.
inline constexpr qsizetype sftpListingLimit = 100000;
