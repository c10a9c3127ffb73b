/*
 * Lists the hosts of an OpenSSH client configuration and works out what to connect with for each.
 * read() loads the files once into an SshConfigFile and calls resolve() for each alias. resolve()
 * passes libssh a flattened copy through a temporary file to get host name, user and port, then
 * asks the SshConfigFile for the key file and the jump host. A step that fails leaves the defaults
 * set before it, so the alias is still listed.
 */
#include "platform/ssh/SshConfigHosts.h"

#include "platform/ssh/SshConfigFile.h"
#include "platform/ssh/SshHandles.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryFile>

#include <pwd.h>
#include <unistd.h>

namespace {

// Lower case, because SshConfigFile stores its keywords lower-cased and compares them exactly.
const QString kIdentityFile = QStringLiteral("identityfile");
const QString kProxyJump = QStringLiteral("proxyjump");
const QString kProxyCommand = QStringLiteral("proxycommand");

// Reads one text option, empty when libssh gives none. libssh allocates the text, so `owned` frees
// it once fromUtf8 has made its copy.
QString optionText(ssh_session session, ssh_options_e option)
{
    char* raw = nullptr;
    if (ssh_options_get(session, option, &raw) != SSH_OK)
        return {};
    const LibsshCharPtr owned(raw);
    return QString::fromUtf8(raw);
}

// ssh's tokens in IdentityFile (the ones that mean something before connecting).
QString expandTokens(const QString& text, const SshConfigHost& host, const SshConfigPaths& paths)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A '%' at the very end stays as it is. With user ana and alias web, "keys/%r-%n" gives
        // "keys/ana-web"; inserted text is not scanned again.
        if (text[i] != QLatin1Char('%') || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar token = text[++i];
        switch (token.unicode()) {
        case '%':
            out += QLatin1Char('%');
            break;
        case 'd':
            out += paths.homeDir;
            break;
        case 'h':
            out += host.hostName;
            break;
        case 'n':
            out += host.alias;
            break;
        case 'p':
            out += QString::number(host.port);
            break;
        case 'r':
            out += host.user;
            break;
        case 'u':
            out += SshConfigHosts::localUserName();
            break;
        case 'l':
            out += QSysInfo::machineHostName().section(QLatin1Char('.'), 0, 0);
            break;
        case 'L':
            out += QSysInfo::machineHostName();
            break;
        default:
            // An unknown token keeps its '%', so "%z" stays "%z".
            out += QLatin1Char('%') + token;
            break;
        }
    }
    return out;
}

SshConfigHost resolve(const QString& alias, const SshConfigFile& file, const SshConfigPaths& paths)
{
    SshConfigHost host;
    host.alias = alias;
    host.user = SshConfigHosts::localUserName();

    const SessionPtr session(ssh_new());
    if (!session)
        return host;
    // libssh reads files only: the configuration with its Includes in place goes through a
    // private file of ours.
    QTemporaryFile flat;
    // libssh opens the file by name, so buffered bytes must be flushed first. `flat` has to
    // outlive the parse, as QTemporaryFile deletes the file when destroyed.
    if (!flat.open() || flat.write(file.flattenedFor(alias)) < 0 || !flat.flush())
        return host;
    const QByteArray sshDir = QFile::encodeName(paths.sshDir);
    const QByteArray name = alias.toUtf8();
    // libssh expands '%' tokens in the file name itself.
    QByteArray config = QFile::encodeName(flat.fileName());
    config.replace("%", "%%");
    ssh_options_set(session.get(), SSH_OPTIONS_SSH_DIR, sshDir.constData());
    // Set before the parse, which tests Host blocks against this name; afterwards the same option
    // gives the HostName found.
    ssh_options_set(session.get(), SSH_OPTIONS_HOST, name.constData());
    if (ssh_options_parse_config(session.get(), config.constData()) == 0) {
        host.hostName = optionText(session.get(), SSH_OPTIONS_HOST);
        const QString user = optionText(session.get(), SSH_OPTIONS_USER);
        if (!user.isEmpty())
            host.user = user;
        unsigned int port = 22;
        if (ssh_options_get_port(session.get(), &port) == SSH_OK)
            host.port = int(port);
    }
    if (host.hostName.isEmpty())
        host.hostName = alias;

    // Has to follow the steps above, since expandTokens takes host name, user and port from
    // `host`.
    const SshConfigFile::Entry identity = file.firstOf(alias, {kIdentityFile});
    if (!identity.args.isEmpty())
        host.identityFile = expandTokens(SshConfigFile::expandTilde(identity.args.first(), paths.homeDir), host, paths);
    // ssh takes whichever of ProxyJump and ProxyCommand comes first and ignores the other.
    const SshConfigFile::Entry proxy = file.firstOf(alias, {kProxyJump, kProxyCommand});
    // With ProxyCommand first, or a jump of "none", proxyJump is left unset.
    if (proxy.keyword == kProxyJump && !proxy.args.isEmpty() &&
        proxy.args.first().compare(QLatin1String("none"), Qt::CaseInsensitive) != 0)
        host.proxyJump = proxy.args.join(QLatin1Char(' '));
    return host;
}

} // namespace

namespace SshConfigHosts {

QList<SshConfigHost> read(const SshConfigPaths& paths)
{
    QList<SshConfigHost> hosts;
    if (!QFile::exists(paths.configFile))
        return hosts;
    const SshConfigFile file(paths);
    for (const QString& alias : file.aliases())
        hosts << resolve(alias, file, paths);
    return hosts;
}

QString localUserName()
{
    // ssh names the account of the user id, not $USER.
    if (const passwd* entry = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace SshConfigHosts
