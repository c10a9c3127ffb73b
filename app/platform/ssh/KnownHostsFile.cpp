/*
 * Prepares the known_hosts file, classifies the server's key against it and appends a key to it.
 * libssh does the comparing and the appending through the file configured on the session; the path
 * passed in serves the error texts and the search for the old entry, so both have to name the same
 * file. check() turns libssh's status into a verdict and, for a changed key, scans the file itself
 * to find the line the user may remove. Failures of libssh or of opening the file in prepare()
 * leave as SshError.
 */
#include "platform/ssh/KnownHostsFile.h"

#include "platform/ssh/SshError.h"
#include "platform/ssh/SshHandles.h"
#include "platform/ssh/SshTexts.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "SHA256:..." of a key, as OpenSSH prints it; empty when the key cannot be hashed.
QString fingerprintOf(ssh_key key)
{
    unsigned char* rawHash = nullptr;
    size_t hashLength = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &rawHash, &hashLength) != 0)
        return QString();
    const HashPtr hash(rawHash);
    const LibsshCharPtr text(ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash.get(), hashLength));
    return text ? QString::fromUtf8(text.get()) : QString();
}

// How known_hosts names a host: the bare name on port 22, "[host]:port" elsewhere.
QByteArray knownHostsName(const QString& host, quint16 port)
{
    if (port == 22)
        return host.toUtf8();
    return QStringLiteral("[%1]:%2").arg(host).arg(port).toUtf8();
}

// Finds the line that holds the key accepted before for this host (of the presented type when
// there is one, else the first of any type) and fills in what the user needs to remove it.
void describePreviousKey(HostKeyInfo& info, const QString& path)
{
    // When the file cannot be opened, the previous-key fields stay empty and the line stays 0; the
    // verdict stands regardless.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray name = knownHostsName(info.host, info.port);
    int lineNumber = 0;
    bool found = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // Counted before blank lines and comments are skipped, so the number matches what an
        // editor shows.
        ++lineNumber;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        ssh_knownhosts_entry* raw = nullptr;
        // A line for another host fails here just like a malformed one, and both are passed over.
        if (ssh_known_hosts_parse_line(name.constData(), line.constData(), &raw) != SSH_OK)
            continue;
        const KnownHostsEntryPtr entry(raw);
        if (!entry->publickey)
            continue;
        const QString type = QString::fromUtf8(ssh_key_type_to_char(ssh_key_type(entry->publickey)));
        if (found && type != info.keyType)
            continue;
        info.previousKeyType = type;
        info.previousFingerprint = fingerprintOf(entry->publickey);
        info.knownHostsLine = lineNumber;
        if (type == info.keyType)
            return;
        found = true;
    }
}

} // namespace

void KnownHostsFile::prepare(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) {
            throw SshError(SshTexts::knownHostsUnusable(path, QStringLiteral("no se pudo crear la carpeta")),
                           SshError::Kind::HostKey);
        }
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    const QByteArray native = QFile::encodeName(path);
    // No O_TRUNC: keys recorded earlier must survive. The 0600 applies only when the file is
    // created here.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw SshError(SshTexts::knownHostsUnusable(path, QString::fromLocal8Bit(std::strerror(errno))),
                       SshError::Kind::HostKey);
    }
    struct stat st {};
    // Only the owner's bits are kept, so 0644 becomes 0600.
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) {
        ::fchmod(fd, st.st_mode & 0700);
    }
    ::close(fd);
}

KnownHostsFile::Result KnownHostsFile::check(ssh_session session, const QString& host, quint16 port,
                                             const QString& path)
{
    ssh_key rawKey = nullptr;
    if (ssh_get_server_publickey(session, &rawKey) != SSH_OK) {
        throw SshError(SshTexts::handshakeFailed(host, port, QString::fromUtf8(ssh_get_error(session))),
                       SshError::Kind::Handshake);
    }
    const KeyPtr key(rawKey);
    const QString fingerprint = fingerprintOf(key.get());
    // Without a fingerprint the user would have nothing to compare, so the attempt ends here.
    if (fingerprint.isEmpty()) {
        throw SshError(SshTexts::handshakeFailed(host, port, QString::fromUtf8(ssh_get_error(session))),
                       SshError::Kind::Handshake);
    }

    Result result;
    result.info.host = host;
    result.info.port = port;
    result.info.keyType = QString::fromUtf8(ssh_key_type_to_char(ssh_key_type(key.get())));
    result.info.fingerprint = fingerprint;

    switch (ssh_session_is_known_server(session)) {
    case SSH_KNOWN_HOSTS_OK:
        result.verdict = Verdict::Known;
        break;
    case SSH_KNOWN_HOSTS_CHANGED:
        result.verdict = Verdict::Changed;
        break;
    case SSH_KNOWN_HOSTS_OTHER:
        result.verdict = Verdict::TypeChanged;
        break;
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
        result.verdict = Verdict::Unknown;
        break;
    // A status not listed above also throws, so it can never pass as a verdict.
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        throw SshError(SshTexts::knownHostsUnusable(path, QString::fromUtf8(ssh_get_error(session))),
                       SshError::Kind::HostKey);
    }
    if (result.verdict == Verdict::Changed || result.verdict == Verdict::TypeChanged) {
        result.info.knownHostsPath = path;
        describePreviousKey(result.info, path);
    }
    return result;
}

void KnownHostsFile::record(ssh_session session, const QString& path)
{
    // The key comes from the session, not from a HostKeyInfo, so this must be the session whose
    // key was accepted.
    if (ssh_session_update_known_hosts(session) != SSH_OK) {
        throw SshError(SshTexts::knownHostsUnusable(path, QString::fromUtf8(ssh_get_error(session))),
                       SshError::Kind::HostKey);
    }
}
