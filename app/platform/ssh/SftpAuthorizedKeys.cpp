/*
 * Each step stats a path before touching it and relies on SftpClient to throw on failure, so an
 * Outcome is returned only after the key was found in the file or its line was written.
 */
#include "platform/ssh/SftpAuthorizedKeys.h"

#include "platform/ssh/AuthorizedKeysText.h"
#include "platform/ssh/SftpClient.h"
#include "platform/ssh/SshError.h"

namespace {

// With StrictModes, sshd ignores keys whose folder or file others can write to.
constexpr quint32 kFolderPermissions = 0700;
constexpr quint32 kFilePermissions = 0600;

} // namespace

SftpAuthorizedKeys::Outcome SftpAuthorizedKeys::add(SftpClient& sftp, const QString& publicKeyLine)
{
    const QString home = sftp.homeFolder();
    // A home of "/" gives "/.ssh", not "//.ssh".
    const QString folder =
        home + (home.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + QStringLiteral(".ssh");
    const QString path = folder + QStringLiteral("/authorized_keys");

    // statPath follows links, so a linked folder passes; errors other than a missing path throw
    // instead of leading to a create.
    const SftpPathInfo folderInfo = sftp.statPath(folder);
    if (!folderInfo.exists) {
        sftp.makeDirectory(folder, kFolderPermissions);
    } else if (!folderInfo.isDirectory) {
        throw SshError(QStringLiteral("%1 existe en el servidor y no es una carpeta").arg(folder),
                       SshError::Kind::Sftp);
    }

    const SftpPathInfo fileInfo = sftp.statPath(path);
    if (!fileInfo.exists) {
        // NewFile opens with O_EXCL: a file that appeared since the stat makes this throw.
        sftp.appendToFile(path, AuthorizedKeysText::appendix({}, publicKeyLine), SftpClient::AppendTarget::NewFile,
                          kFilePermissions);
        return Outcome::Added;
    }
    if (!fileInfo.isRegularFile) {
        throw SshError(QStringLiteral("%1 existe en el servidor y no es un archivo").arg(path), SshError::Kind::Sftp);
    }
    // Past 1 MiB this throws before anything is written.
    const QByteArray content = sftp.readSmallFile(path, kMaxFileBytes);
    if (AuthorizedKeysText::containsKey(content, publicKeyLine)) {
        return Outcome::AlreadyPresent;
    }
    sftp.appendToFile(path, AuthorizedKeysText::appendix(content, publicKeyLine),
                      SftpClient::AppendTarget::ExistingFile);
    return Outcome::Added;
}
