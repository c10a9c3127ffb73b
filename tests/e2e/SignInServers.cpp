/*
 * Prepares and starts private sshd servers that accept a single way of signing in: one with a
 * fresh key pair, one with password plus one-time code through PAM. Both paths empty a folder of
 * their own, write the credentials there, build the sshd options and hand them to
 * SshTestServer::startPrivate. Steps run in order and stop at the first that fails, leaving the
 * server pointer null, so callers test that pointer before using the result. The PAM variant also
 * writes a service file under /etc/pam.d, which its destructor removes.
 */
#include "SignInServers.h"

#include "SshTestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// A sibling of the shared fixture folder: a fixture in /build/sshd gives /build/sshd-extra/<name>.
QString folderOf(const QString& name)
{
    return QFileInfo(SshTestServer::fixtureFolder()).absolutePath() + QStringLiteral("/sshd-extra/") + name;
}

// `error` must not be null; it is written only on failure. A short write counts as a failure too.
bool writeFile(const QString& path, const QByteArray& content, QFileDevice::Permissions permissions, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size() ||
        !file.setPermissions(permissions)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// sshd reads the authorized keys as the user who signs in, and refuses files in folders others may
// change: the folder is the root's, readable by all.
bool makeFolder(const QString& folder, QString* error)
{
    // Leftovers of an earlier run must go: ssh-keygen asks before it overwrites a key, and
    // QFile::link fails when the link already exists.
    QDir(folder).removeRecursively();
    // Set explicitly to mode 755, because the mode mkpath gives depends on the process's umask.
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther)) {
        *error = QStringLiteral("cannot prepare %1").arg(folder);
        return false;
    }
    return true;
}

// Mode 644, for files that sshd or PAM reads, possibly as another user.
constexpr QFileDevice::Permissions kReadableByAll =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
// Mode 600, for the file that holds the one-time code secret.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

namespace SignInServers {

// On failure the returned struct has a null server and an empty keyFile; keyFile is filled in only
// when the server has started.
KeyOnly startKeyOnly(const QString& name, const QString& passphrase, QString* error)
{
    KeyOnly result;
    const QString folder = folderOf(name);
    const QString clientFolder = folder + QStringLiteral("/client");
    if (!makeFolder(folder, error) || !QDir().mkpath(clientFolder))
        return result;
    // The client's side stays with the user running the program, owner-only as ssh wants it.
    QFile::setPermissions(clientFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString keyFile = clientFolder + QStringLiteral("/id_ed25519");
    QProcess keygen;
    // ssh-keygen reports its errors on stderr; merging the channels lets readAll() below include
    // them.
    keygen.setProcessChannelMode(QProcess::MergedChannels);
    keygen.start(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                  passphrase, QStringLiteral("-C"), QStringLiteral("sshdesk-e2e"), QStringLiteral("-f"), keyFile});
    // waitForFinished also returns false when ssh-keygen could not be started, in which case the
    // message has no output to show.
    if (!keygen.waitForFinished(30000) || keygen.exitCode() != 0) {
        *error = QStringLiteral("ssh-keygen failed: %1").arg(QString::fromLocal8Bit(keygen.readAll()));
        return result;
    }
    QFile publicKey(keyFile + QStringLiteral(".pub"));
    // The public key is copied out of the client folder: that one is closed to others, while sshd
    // reads this file as the user signing in.
    const QString authorizedKeys = folder + QStringLiteral("/authorized_keys");
    if (!publicKey.open(QIODevice::ReadOnly) || !writeFile(authorizedKeys, publicKey.readAll(), kReadableByAll, error))
        return result;

    SshTestServer::Options options;
    options.configLines = {QStringLiteral("PubkeyAuthentication yes"), QStringLiteral("PasswordAuthentication no"),
                           QStringLiteral("AuthenticationMethods publickey"),
                           QStringLiteral("AuthorizedKeysFile %1").arg(authorizedKeys),
                           // A checkout under /tmp puts the file below a folder anyone may write to,
                           // which sshd's strict modes refuse.
                           QStringLiteral("StrictModes no")};
    result.server = SshTestServer::startPrivate(name, options, error);
    if (result.server)
        result.keyFile = keyFile;
    return result;
}

// For the name "otp" the service is "sshdesk-otp-sshd". A failed step returns instead of throwing,
// so the object still exists and its destructor still cleans up.
OneTimeCode::OneTimeCode(const QString& name, QString* error)
    : m_pamService(QStringLiteral("sshdesk-%1-sshd").arg(name))
{
    const QString folder = folderOf(name);
    if (!makeFolder(folder, error))
        return;
    // Checked up front, since a module missing from the stack would otherwise show only as refused
    // sign-ins. Either library folder may hold it, depending on the system's layout.
    if (!QFile::exists(QStringLiteral("/lib/x86_64-linux-gnu/security/pam_oath.so")) &&
        !QFile::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/security/pam_oath.so"))) {
        *error = QStringLiteral("pam_oath.so is missing (Debian package libpam-oath, installed by scripts/setup.sh)");
        return;
    }
    // The secret of RFC 4226's test vectors, whose first code is firstCode().
    const QString users = folder + QStringLiteral("/users.oath");
    const SshTestServer& shared = SshTestServer::shared();
    const QByteArray user = (shared.user().isEmpty() ? QStringLiteral("sshdesk_test") : shared.user()).toUtf8();
    // pam_oath stores the advanced counter back into this file after an accepted code, so writing
    // it anew is what puts the counter back to 0.
    if (!writeFile(users, "HOTP " + user + " - 3132333435363738393031323334353637383930\n", kOwnerOnly, error))
        return;
    // "requisite" ends the stack at the first failure, so the code is asked for only after a
    // correct password. window=0 allows no look-ahead: a later code of the sequence is refused.
    const QByteArray stack = "auth requisite pam_unix.so\n"
                             "auth requisite pam_oath.so usersfile=" +
                             users.toUtf8() +
                             " window=0 digits=6\n"
                             "account required pam_permit.so\n"
                             "session required pam_permit.so\n";
    // PAM finds a service by its file name in this folder, so the process needs the right to write
    // there, normally as root.
    if (!writeFile(QStringLiteral("/etc/pam.d/") + m_pamService, stack, kReadableByAll, error))
        return;
    // sshd takes its PAM service name from the name it was started under, so this link and the
    // file in /etc/pam.d must both be called m_pamService.
    const QString binary = folder + QStringLiteral("/") + m_pamService;
    if (!QFile::link(QStringLiteral("/usr/sbin/sshd"), binary)) {
        *error = QStringLiteral("cannot link %1").arg(binary);
        return;
    }

    SshTestServer::Options options;
    options.configLines = {QStringLiteral("UsePAM yes"), QStringLiteral("KbdInteractiveAuthentication yes"),
                           QStringLiteral("PasswordAuthentication no"),
                           QStringLiteral("AuthenticationMethods keyboard-interactive")};
    // Set only around this one start, so that servers started later do not inherit the linked
    // binary.
    qputenv("SSHDESK_SSHD", QFile::encodeName(binary));
    m_server = SshTestServer::startPrivate(name, options, error);
    qunsetenv("SSHDESK_SSHD");
}

OneTimeCode::~OneTimeCode()
{
    // The server goes before its service file, so that it is not left running with a PAM service
    // that no longer exists. Removing a file that was never written does no harm.
    m_server.reset();
    QFile::remove(QStringLiteral("/etc/pam.d/") + m_pamService);
}

} // namespace SignInServers
