/*
 * Generates an ed25519 key pair and writes it as two new files, the private key and its ".pub"
 * beside it. generate() makes the folder, creates and exports the key in memory, picks a free name
 * and only then writes, so a failed generation or export leaves no key file behind. Failures
 * surface as SshError through failLocal(), after an attempt to remove what was already written.
 */
#include "platform/ssh/KeyPairFile.h"

#include "platform/ssh/SshError.h"
#include "platform/ssh/SshHandles.h"
#include "platform/ssh/SshTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

constexpr QFile::Permissions kOwnerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kOwnerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kPublicFile = kOwnerOnlyFile | QFile::ReadGroup | QFile::ReadOther;

[[noreturn]] void failLocal(const QString& path, const QString& reason)
{
    throw SshError(SshTexts::localFileUnwritable(path, reason), SshError::Kind::LocalFile);
}

// Only the last folder gets the owner-only mode: missing parents are made with default
// permissions, and a folder already there keeps its own. A failed mkpath() shows up as the mkdir()
// below failing.
void ensureFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return;
    QDir().mkpath(info.absolutePath());
    // Created owner-only at once, as ssh-keygen does: the folder holds private keys.
    if (!QDir().mkdir(folder, kOwnerOnlyFolder))
        failLocal(folder, QStringLiteral("no se pudo crear la carpeta"));
}

// Creates the file (never opening one that exists) with its final permissions from the start, so
// a private key is never readable by others, not even for a moment.
void writeNew(const QString& path, const QByteArray& content, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions))
        failLocal(path, file.errorString());
    // Writes are buffered, so a full disk may show only at flush().
    if (file.write(content) != content.size() || !file.flush()) {
        // Taken before close(), which clears the error text.
        const QString reason = file.errorString();
        file.close();
        // A partial file would also keep the name occupied for freeName() and NewOnly.
        QFile::remove(path);
        failLocal(path, reason);
    }
}

QString localUserName()
{
    // The account database is asked first, by real user id; the environment variable serves only
    // when that gives no name.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

QString KeyPairFile::defaultComment()
{
    return localUserName() + QLatin1Char('@') + QSysInfo::machineHostName();
}

// Both halves must be free, so a lone ".pub" blocks its name too: with "id" and "id_2.pub"
// present, base name "id" gives "id_3". The name is not reserved; if a file takes it meanwhile,
// writeNew() fails rather than overwriting it.
QString KeyPairFile::freeName(const QString& folder, const QString& baseName)
{
    const QDir dir(folder);
    QString name = baseName;
    for (int n = 2; dir.exists(name) || dir.exists(name + QStringLiteral(".pub")); ++n)
        name = baseName + QLatin1Char('_') + QString::number(n);
    return name;
}

KeyPairFile::Written KeyPairFile::generate(const QString& folder, const QString& baseName, const QString& passphrase,
                                           const QString& comment)
{
    ensureFolder(folder);

    ssh_key raw = nullptr;
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &raw) != SSH_OK || !raw)
        failLocal(folder, QStringLiteral("no se pudo generar la clave"));
    const KeyPtr key(raw);

    // The text form, written by us rather than by ssh_pki_export_privkey_file, which creates the
    // file with the process's umask (readable by others until changed). For ed25519 libssh 0.10
    // writes OpenSSH's own format, encrypted with bcrypt-pbkdf when a passphrase is given.
    const QByteArray secret = passphrase.toUtf8();
    char* privateText = nullptr;
    // A null passphrase, not an empty one, asks for an unencrypted key.
    if (ssh_pki_export_privkey_base64(key.get(), passphrase.isEmpty() ? nullptr : secret.constData(), nullptr, nullptr,
                                      &privateText) != SSH_OK ||
        !privateText)
        failLocal(folder, QStringLiteral("no se pudo exportar la clave"));
    // Owned at once, as the steps below can throw.
    const LibsshCharPtr privateOwner(privateText);

    char* publicBase64 = nullptr;
    if (ssh_pki_export_pubkey_base64(key.get(), &publicBase64) != SSH_OK || !publicBase64)
        failLocal(folder, QStringLiteral("no se pudo exportar la clave pública"));
    const LibsshCharPtr publicOwner(publicBase64);

    Written written;
    // Kept without a line break, which is added only when the file is written.
    written.publicKeyLine = QString::fromLatin1(ssh_key_type_to_char(SSH_KEYTYPE_ED25519)) + QLatin1Char(' ') +
                            QString::fromLatin1(publicBase64);
    if (!comment.isEmpty())
        written.publicKeyLine += QLatin1Char(' ') + comment;

    const QString name = freeName(folder, baseName);
    written.privateKeyPath = QDir(folder).filePath(name);
    written.publicKeyPath = written.privateKeyPath + QStringLiteral(".pub");

    QByteArray privateBytes(privateText);
    if (!privateBytes.endsWith('\n'))
        privateBytes.append('\n');
    writeNew(written.privateKeyPath, privateBytes, kOwnerOnlyFile);
    try {
        writeNew(written.publicKeyPath, written.publicKeyLine.toUtf8() + '\n', kPublicFile);
    } catch (const SshError&) {
        // The private key goes too, so that a failure does not leave half a pair holding the name.
        QFile::remove(written.privateKeyPath);
        throw;
    }
    return written;
}
