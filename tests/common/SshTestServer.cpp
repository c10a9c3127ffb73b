/*
 * Gives tests an sshd to talk to, either one already running or a private one launched through the
 * fixture script, and looks at it from the server side. Port file, log, pid file and public host
 * key are all found below m_folder, so an empty m_folder marks a server that cannot be inspected,
 * just as a zero port marks one that cannot be used. logSize() and settledConnectionProcessCount()
 * give the baselines that logSince() and connectionsBackTo() take later. Only a private server is
 * owned, and so stopped, by its object.
 */
#include "SshTestServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

#ifndef SSHDESK_SSHD_SCRIPT
#define SSHDESK_SSHD_SCRIPT ""
#endif
#ifndef SSHDESK_SSHD_FOLDER
#define SSHDESK_SSHD_FOLDER ""
#endif

namespace {

// A variable that is set but empty counts as unset and gives the fallback.
QString env(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// The defaults match the ones the fixture script creates the accounts with.
void fillAccounts(QString* user, QString* password, QString* user2, QString* password2)
{
    *user = env("SSH_TEST_USER", QStringLiteral("sshdesk_test"));
    *password = env("SSH_TEST_PASSWORD", QStringLiteral("sshdesk-Test-Pass-1"));
    *user2 = env("SSH_TEST_USER2", QStringLiteral("sshdesk_test2"));
    *password2 = env("SSH_TEST_PASSWORD2", QStringLiteral("sshdesk-Test-Pass-2"));
}

// Zero stands for "no port": it comes back when the file cannot be opened and also when its text
// is not a number, since toUInt() then yields 0.
quint16 readPort(const QString& folder)
{
    QFile file(folder + QStringLiteral("/port"));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return static_cast<quint16>(file.readAll().trimmed().toUInt());
}

} // namespace

QString SshTestServer::fixtureScript()
{
    return env("SSHDESK_SSHD_SCRIPT", QStringLiteral(SSHDESK_SSHD_SCRIPT));
}

QString SshTestServer::fixtureFolder()
{
    return env("SSHDESK_SSHD_FOLDER", QStringLiteral(SSHDESK_SSHD_FOLDER));
}

const SshTestServer& SshTestServer::shared()
{
    // Built on the first call and never deleted, so the environment is read once and later changes
    // to it have no effect.
    static const SshTestServer* server = [] {
        auto* s = new SshTestServer;
        fillAccounts(&s->m_user, &s->m_password, &s->m_user2, &s->m_password2);
        s->m_host = env("SSH_TEST_HOST", QStringLiteral("127.0.0.1"));
        const QString port = qEnvironmentVariable("SSH_TEST_PORT");
        if (!port.isEmpty()) {
            // With an explicit port m_folder stays empty, which is what makes canInspect() false
            // for such a server.
            s->m_port = static_cast<quint16>(port.toUInt());
        } else {
            s->m_folder = fixtureFolder();
            s->m_port = readPort(s->m_folder);
            if (s->m_port == 0) {
                s->m_problem = QStringLiteral("no sshd running: start it with `%1 start %2` (root) or run the "
                                              "test through ctest, or set SSH_TEST_PORT")
                                   .arg(fixtureScript(), s->m_folder);
                // Cleared only after the message above has used it; from here on canInspect() is
                // false as well.
                s->m_folder.clear();
            }
        }
        return s;
    }();
    return *server;
}

// Takes the second space-separated field of what ssh-keygen prints, so the sample line below gives
// "SHA256:abc...". No output on stdout gives an empty string.
QString SshTestServer::fingerprintOf(const QString& publicKeyPath)
{
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"), {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"),
                                                QStringLiteral("-f"), publicKeyPath});
    if (!keygen.waitForFinished(30000))
        return {};
    // "256 SHA256:abc... comment (ED25519)"
    return QString::fromLatin1(keygen.readAllStandardOutput()).section(QLatin1Char(' '), 1, 1);
}

// Reads the key file in the server's folder and does not ask the running sshd, so it needs a
// server that can be inspected and has an ed25519 key.
QString SshTestServer::hostKeyFingerprint() const
{
    return fingerprintOf(m_folder + QStringLiteral("/keys/ssh_host_ed25519_key.pub"));
}

QString SshTestServer::authorizeIn(const QString& folder, const QString& publicKeyFile)
{
    constexpr QFileDevice::Permissions readableByAll =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QString authorized = folder + QStringLiteral("/authorized_keys");
    // The folder needs the execute bits too, or other users could not reach the file inside it.
    // QFile::copy never overwrites, so a folder that already holds an authorized_keys makes this
    // fail.
    if (!QFile::setPermissions(folder,
                               readableByAll | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther) ||
        !QFile::copy(publicKeyFile, authorized) || !QFile::setPermissions(authorized, readableByAll))
        return {};
    return authorized;
}

SshTestServer::Options SshTestServer::keyOnly(const QString& authorizedKeys)
{
    Options options;
    // StrictModes is off because sshd would otherwise also check the owner and mode of the key
    // file and the folders above it, and could refuse the key for that.
    options.configLines = {QStringLiteral("PubkeyAuthentication yes"), QStringLiteral("PasswordAuthentication no"),
                           QStringLiteral("KbdInteractiveAuthentication no"),
                           QStringLiteral("AuthorizedKeysFile ") + authorizedKeys, QStringLiteral("StrictModes no")};
    return options;
}

std::unique_ptr<SshTestServer> SshTestServer::startPrivate(const QString& name, const Options& options, QString* error)
{
    // A sibling of the fixture's folder: with /b/sshd as that folder, the name "x" gives
    // /b/sshd-extra/x.
    const QString folder = QFileInfo(fixtureFolder()).absolutePath() + QStringLiteral("/sshd-extra/") + name;
    if (options.freshKeys) {
        QDir(folder + QStringLiteral("/keys")).removeRecursively();
    }
    QStringList args{QStringLiteral("start"), folder, QStringLiteral("--keys"), options.keyTypes};
    if (options.port != 0) {
        args << QStringLiteral("--port") << QString::number(options.port);
    }
    for (const QString& line : options.configLines) {
        args << QStringLiteral("--config") << line;
    }
    QProcess script;
    // Merged so that the error text below also holds what the script wrote to stderr.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(fixtureScript(), args);
    if (!script.waitForFinished(60000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        *error = QStringLiteral("%1 failed: %2").arg(fixtureScript(), QString::fromLocal8Bit(script.readAll()));
        return nullptr;
    }
    // Plain new, because the constructor is private and std::make_unique could not call it.
    std::unique_ptr<SshTestServer> server(new SshTestServer);
    fillAccounts(&server->m_user, &server->m_password, &server->m_user2, &server->m_password2);
    server->m_host = QStringLiteral("127.0.0.1");
    server->m_folder = folder;
    server->m_port = readPort(folder);
    // Set only after a successful start, so the destructor has a server to stop.
    server->m_owned = true;
    return server;
}

SshTestServer::~SshTestServer()
{
    stop();
}

void SshTestServer::stop()
{
    if (m_owned) {
        QProcess::execute(fixtureScript(), {QStringLiteral("stop"), m_folder});
        m_owned = false;
    }
}

QString SshTestServer::logPath() const
{
    return m_folder + QStringLiteral("/sshd.log");
}

// A size in bytes, to be handed to logSince(): after a result of 1200, logSince(1200) returns just
// what was appended since.
qint64 SshTestServer::logSize() const
{
    return canInspect() ? QFileInfo(logPath()).size() : 0;
}

QByteArray SshTestServer::logSince(qint64 offset) const
{
    QFile log(logPath());
    if (!canInspect() || !log.open(QIODevice::ReadOnly) || !log.seek(offset)) {
        return {};
    }
    return log.readAll();
}

// Counts the entries in /proc whose parent is the pid in sshd.pid; -1 means the count could not be
// taken.
int SshTestServer::connectionProcessCount() const
{
    QFile pidFile(m_folder + QStringLiteral("/sshd.pid"));
    if (!canInspect() || !pidFile.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray listener = pidFile.readAll().trimmed();
    int count = 0;
    QDirIterator procs(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (procs.hasNext()) {
        QFile status(procs.next() + QStringLiteral("/status"));
        // A process may end between being listed and being read; it is then skipped.
        if (!status.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:")) {
                // The line "PPid:\t812" becomes "812" and is compared as text with the listener's
                // pid.
                count += line.mid(5).trimmed() == listener ? 1 : 0;
                break;
            }
        }
    }
    return count;
}

bool SshTestServer::connectionsBackTo(int count, int timeoutMs) const
{
    if (!canInspect())
        return true;
    // qWaitFor keeps the event loop running, so clients living in this thread can go on closing
    // their connections meanwhile.
    return QTest::qWaitFor([&] { return connectionProcessCount() <= count; }, timeoutMs);
}

int SshTestServer::settledConnectionProcessCount() const
{
    int count = connectionProcessCount();
    // Ends at the first two equal readings 200 ms apart: 3, 2, 2 returns 2 after 400 ms. A count
    // that keeps changing is given up on after 50 rounds, about 10 seconds, with the latest
    // reading. The sleep handles no events.
    for (int i = 0; i < 50; ++i) {
        QThread::msleep(200);
        const int now = connectionProcessCount();
        if (now == count) {
            break;
        }
        count = now;
    }
    return count;
}

QString SshTestServer::homeOf(const QString& user)
{
    // getpwnam returns null for an unknown user, which becomes an empty string.
    const passwd* entry = getpwnam(user.toLocal8Bit().constData());
    return entry ? QString::fromLocal8Bit(entry->pw_dir) : QString();
}

bool SshTestServer::giveTo(const QString& path, const QString& user)
{
    // The colon with no group after it selects the user's login group; -h changes symbolic links
    // themselves and not their targets.
    return QProcess::execute(QStringLiteral("chown"),
                             {QStringLiteral("-R"), QStringLiteral("-h"), user + QLatin1Char(':'), path}) == 0;
}
