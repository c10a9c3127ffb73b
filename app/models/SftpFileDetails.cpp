/*
 * Builds folder entries from SFTP listing lines and orders them for display. The kind is not
 * stored: kind() derives it from the first permission letter on each call, and sortedForDisplay
 * groups by it.
 */
#include "models/SftpFileDetails.h"

#include <algorithm>

SftpFileDetails SftpFileDetails::fromListing(const QString& name, const QString& longName)
{
    // In "drwxr-xr-x 2 root" the first space is at index 10, which leaves "drwxr-xr-x".
    const qsizetype space = longName.indexOf(QLatin1Char(' '));
    return {name, space < 0 ? longName : longName.left(space)};
}

SftpFileDetails::Kind SftpFileDetails::kind() const
{
    if (permissions.startsWith(QLatin1Char('d')))
        return Kind::Folder;
    if (permissions.startsWith(QLatin1Char('l')))
        return Kind::Link;
    // Empty permissions end up here as well.
    return Kind::File;
}

QString SftpFileDetails::toString() const
{
    return QStringLiteral("SftpFileDetails{name: ") + name + QStringLiteral(", permissions: ") + permissions +
           QLatin1Char('}');
}

QList<SftpFileDetails> SftpFileDetails::sortedForDisplay(QList<SftpFileDetails> entries)
{
    // QString::toLower then operator< compares UTF-16 code units, a prefix first; no locale.
    const auto byLowerName = [](const SftpFileDetails& a, const SftpFileDetails& b) {
        return a.name.toLower() < b.name.toLower();
    };
    // Both groups keep the listing's order here, which the stable sorts then preserve for names
    // such as "Log" and "log".
    const auto firstOther = std::stable_partition(entries.begin(), entries.end(),
                                                  [](const SftpFileDetails& e) { return e.kind() == Kind::Folder; });
    std::stable_sort(entries.begin(), firstOther, byLowerName);
    std::stable_sort(firstOther, entries.end(), byLowerName);
    return entries;
}
