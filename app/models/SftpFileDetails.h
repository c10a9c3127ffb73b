#pragma once

#include <QList>
#include <QString>

// One entry of a remote folder as the file browser shows it. The kind comes from the first
// letter of the listing's long name alone: servers fill the attributes unevenly, the long name
// is what every SFTP v3 server sends.
struct SftpFileDetails {
    enum class Kind { Folder, Link, File };

    QString name;
    QString permissions;

    // `permissions` is the long name up to, not including, its first space.
    static SftpFileDetails fromListing(const QString& name, const QString& longName);

    Kind kind() const;
    QString toString() const;

    // Folders first, then everything else; each group by lower-cased name, UTF-16 code unit by
    // code unit, the listing's order kept among equal names.
    static QList<SftpFileDetails> sortedForDisplay(QList<SftpFileDetails> entries);

    bool operator==(const SftpFileDetails& other) const = default;
};
