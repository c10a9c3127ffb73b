#include "platform/ssh/KeyFile.h"

#include "platform/ssh/SshTexts.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Called by libssh only when the key is encrypted: remembers that and gives no passphrase.
int noPassphrase(const char*, char*, size_t, int, int, void* userdata)
{
    *static_cast<bool*>(userdata) = true;
    return SSH_ERROR;
}

} // namespace

KeyFile::KeyFile(QString path) : m_path(std::move(path)) {}

bool KeyFile::hasCertificate() const
{
    return QFileInfo::exists(certificatePath());
}

QString KeyFile::refusal() const
{
    struct stat info {};
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0) {
        return SshTexts::keyFileUnreadable(m_path, QStringLiteral("no existe o no se puede leer"));
    }
    // As ssh: only the owner's own file is judged; its mode must leave group and others out.
    if (info.st_uid == ::getuid() && (info.st_mode & 077) != 0) {
        return SshTexts::keyFileTooOpen(m_path, int(info.st_mode & 07777));
    }
    return QString();
}

KeyPtr KeyFile::publicPart() const
{
    ssh_key key = nullptr;
    if (hasCertificate()) {
        if (ssh_pki_import_cert_file(QFile::encodeName(certificatePath()).constData(), &key) == SSH_OK) {
            return KeyPtr(key);
        }
        return nullptr;
    }
    const QString pub = m_path + QStringLiteral(".pub");
    if (QFileInfo::exists(pub) && ssh_pki_import_pubkey_file(QFile::encodeName(pub).constData(), &key) == SSH_OK) {
        return KeyPtr(key);
    }
    // A key in OpenSSH's format carries its public half in clear, even when encrypted (libssh
    // reads it from there); a PEM key does not.
    if (ssh_pki_import_pubkey_file(QFile::encodeName(m_path).constData(), &key) == SSH_OK) {
        return KeyPtr(key);
    }
    return nullptr;
}

KeyFile::Opened KeyFile::open(const QByteArray* passphrase) const
{
    Opened result;
    bool encrypted = false;
    ssh_key key = nullptr;
    const int rc = ssh_pki_import_privkey_file(QFile::encodeName(m_path).constData(),
                                               passphrase ? passphrase->constData() : nullptr,
                                               passphrase ? nullptr : noPassphrase, &encrypted, &key);
    if (rc != SSH_OK) {
        // With a passphrase given, libssh does not say whether it was the wrong one or the file is
        // bad; a file that opened without one would not have needed it.
        if (encrypted || passphrase) {
            result.needsPassphrase = true;
        } else {
            result.problem =
                SshTexts::keyFileUnreadable(m_path, QStringLiteral("no es una clave privada que se pueda usar"));
        }
        return result;
    }
    result.key.reset(key);
    if (hasCertificate()) {
        ssh_key cert = nullptr;
        if (ssh_pki_import_cert_file(QFile::encodeName(certificatePath()).constData(), &cert) != SSH_OK) {
            result.key.reset();
            result.problem =
                SshTexts::keyFileUnreadable(certificatePath(), QStringLiteral("no es un certificado válido"));
            return result;
        }
        KeyPtr certificate(cert);
        if (ssh_pki_copy_cert_to_privkey(certificate.get(), result.key.get()) != SSH_OK) {
            result.key.reset();
            result.problem =
                SshTexts::keyFileUnreadable(certificatePath(), QStringLiteral("no corresponde a la clave"));
        }
    }
    return result;
}
