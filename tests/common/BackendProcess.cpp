/*
 * Runs the server binary as a child process and gives tests access to what it leaves behind.
 * start() settles the database, launches the server with its output going to a log file and polls
 * that file until the port shows up; stop() ends the process and reports its exit code. The
 * database choice, the folder and its files belong to the object and not to the process, so they
 * outlast a restart, while the port is new on each start. Mail is read straight from the outbox
 * folder, and grantDev() runs the same binary once more as a short-lived command on the same
 * database.
 */
#include "BackendProcess.h"

#include "TestPostgres.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <sys/prctl.h>

#ifndef SSHDESK_SERVER_BIN
#define SSHDESK_SERVER_BIN ""
#endif

BackendProcess::BackendProcess() : BackendProcess(Options{}) {}

BackendProcess::BackendProcess(Options options) : m_options(std::move(options)) {}

BackendProcess::~BackendProcess()
{
    // The server has to end before the members are destroyed, since m_dir then removes the folder
    // its files are in.
    stop();
}

QString BackendProcess::serverBinary() const
{
    // Read on each call, and it wins over the path compiled in.
    const QString fromEnvironment = qEnvironmentVariable("SSHDESK_SERVER_BIN");
    return fromEnvironment.isEmpty() ? QStringLiteral(SSHDESK_SERVER_BIN) : fromEnvironment;
}

QString BackendProcess::databasePath() const
{
    // The URL is filled in by prepareDatabase(), so before the first start() or grantDev() this
    // gives the file path even if PostgreSQL will be used.
    return m_databaseUrl.isEmpty() ? m_dir.filePath(QStringLiteral("server.db")) : m_databaseUrl;
}

QString BackendProcess::keyFilePath() const
{
    return m_options.keyFile.isEmpty() ? m_dir.filePath(QStringLiteral("server.key")) : m_options.keyFile;
}

// Picks the database in order: the URL from the options, a new PostgreSQL database if those are
// enabled, otherwise the local file, for which m_databaseUrl stays empty. It is const because
// grantDev() is, hence the mutable members.
bool BackendProcess::prepareDatabase() const
{
    // Chosen once: a backend keeps its database across restarts whatever the environment says later.
    if (m_databaseChosen) {
        return true;
    }
    m_databaseChosen = true;
    if (!m_options.databaseUrl.isEmpty()) {
        m_databaseUrl = m_options.databaseUrl;
    } else if (TestPostgres::enabled()) {
        m_databaseUrl = TestPostgres::createDatabase(&m_error);
        // A failed creation takes the choice back, so the next call tries again.
        m_databaseChosen = !m_databaseUrl.isEmpty();
        return m_databaseChosen;
    }
    return true;
}

QProcessEnvironment BackendProcess::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The password travels in the environment and is not part of arguments(). The local file needs
    // none.
    if (!m_databaseUrl.isEmpty()) {
        environment.insert(QStringLiteral("SSHDESK_DB_PASSWORD"), TestPostgres::password());
    }
    return environment;
}

QStringList BackendProcess::arguments() const
{
    // Port 0 lets the system pick a free one, so several backends can run side by side; start()
    // learns the number from the log. The cooldown is always passed because 0 is a real value for
    // it, whereas a lifetime of 0 below means the option is left out.
    QStringList args{QStringLiteral("--listen"),
                     QStringLiteral("127.0.0.1"),
                     QStringLiteral("--port"),
                     QStringLiteral("0"),
                     QStringLiteral("--db"),
                     databasePath(),
                     QStringLiteral("--outbox"),
                     outboxPath(),
                     QStringLiteral("--key-file"),
                     keyFilePath(),
                     QStringLiteral("--resend-cooldown"),
                     QString::number(m_options.resendCooldownSeconds)};
    if (m_options.tokenTtlSeconds > 0) {
        args << QStringLiteral("--token-ttl") << QString::number(m_options.tokenTtlSeconds);
    }
    if (m_options.codeTtlSeconds > 0) {
        args << QStringLiteral("--code-ttl") << QString::number(m_options.codeTtlSeconds);
    }
    return args + m_options.extraArguments;
}

bool BackendProcess::start()
{
    // A second call while the server runs changes nothing. If the server has died meanwhile, the
    // old process object is replaced below.
    if (isRunning()) {
        return true;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder");
        return false;
    }
    if (!prepareDatabase()) {
        return false;
    }
    // Only what this run prints counts: a restarted server appends to the same log.
    const qint64 logOffset = QFileInfo(logPath()).size();
    m_process = std::make_unique<QProcess>();
    // A test that crashes, is killed on a timeout or keeps its backend until the very end (the
    // tour) must not leave a server behind: the server is stopped when its parent goes.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // A file, not a pipe: nobody has to keep reading for the server to go on writing.
    m_process->setStandardOutputFile(logPath(), QIODevice::Append);
    m_process->setProcessEnvironment(environment());
    m_process->start(serverBinary(), arguments());
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("cannot run %1: %2").arg(serverBinary(), m_process->errorString());
        m_process.reset();
        return false;
    }
    // Reads from where the log ended before this launch; otherwise the line of an earlier run
    // would match and give its old port. An unreadable log counts as nothing printed yet.
    const auto printedSinceStart = [this, logOffset] {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) && file.seek(logOffset) ? QString::fromUtf8(file.readAll()) : QString();
    };
    static const QRegularExpression listening(QStringLiteral("listening on https?://127\\.0\\.0\\.1:(\\d+)"));
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        const auto match = listening.match(printedSinceStart());
        if (match.hasMatch()) {
            m_port = static_cast<quint16>(match.captured(1).toUInt());
            m_error.clear();
            return true;
        }
        // Doubles as the pause between two looks at the log, up to 20 ms, and notices at once when
        // the server gives up during startup.
        if (m_process->waitForFinished(20)) {
            m_error = QStringLiteral("server exited with %1:\n%2").arg(m_process->exitCode()).arg(printedSinceStart());
            m_process.reset();
            return false;
        }
    }
    // The message is put together before stop(), so it holds what the server printed up to the
    // timeout.
    m_error = QStringLiteral("server did not report its port in time:\n%1").arg(printedSinceStart());
    stop();
    return false;
}

int BackendProcess::stop()
{
    if (!m_process) {
        return -1;
    }
    // Stays -1 unless the process ended by itself or on SIGTERM with a normal exit; a crash or a
    // kill has no exit code worth returning.
    int code = -1;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        } else if (m_process->exitStatus() == QProcess::NormalExit) {
            code = m_process->exitCode();
        }
    } else if (m_process->exitStatus() == QProcess::NormalExit) {
        code = m_process->exitCode();
    }
    m_process.reset();
    m_port = 0;
    return code;
}

bool BackendProcess::isRunning() const
{
    // QProcess updates its state while events are handled or one of its wait functions runs, so a
    // server that has just died may still count as running for a moment.
    return m_process && m_process->state() == QProcess::Running;
}

QString BackendProcess::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString BackendProcess::log() const
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

QStringList BackendProcess::messagesTo(const QString& email) const
{
    const QDir outbox(outboxPath());
    // Names start with the time of writing, so name order is age order.
    const QStringList names = outbox.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name | QDir::Reversed);
    const QString recipient = QStringLiteral("to: ") + email.trimmed().toLower();
    QStringList messages;
    for (const QString& name : names) {
        QFile file(outbox.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        // Only the part before the first blank line is searched, so an address quoted in the body
        // does not count.
        const QString headers = text.section(QStringLiteral("\r\n\r\n"), 0, 0);
        for (const QString& line : headers.split(QStringLiteral("\r\n"))) {
            if (line.trimmed().toLower() == recipient) {
                messages << text;
                // One match is enough; a message is listed once even if the line occurs twice.
                break;
            }
        }
    }
    return messages;
}

QString BackendProcess::latestCode(const QString& email) const
{
    // The word boundaries keep six digits from being cut out of a longer number.
    static const QRegularExpression sixDigits(QStringLiteral("\\b(\\d{6})\\b"));
    const QStringList messages = messagesTo(email);
    if (messages.isEmpty()) {
        return {};
    }
    // The newest message comes first. Its headers are skipped, as they may contain six-digit
    // numbers of their own.
    const QString body = messages.first().section(QStringLiteral("\r\n\r\n"), 1);
    return sixDigits.match(body).captured(1);
}

int BackendProcess::messageCount(const QString& email) const
{
    return static_cast<int>(messagesTo(email).size());
}

bool BackendProcess::grantDev(const QString& email) const
{
    // May run before start(), so the database has to be settled here; the server started later
    // then uses the same one.
    if (!prepareDatabase()) {
        return false;
    }
    QProcess grant;
    grant.setProcessChannelMode(QProcess::MergedChannels);
    grant.setProcessEnvironment(environment());
    grant.start(serverBinary(), {QStringLiteral("grant-dev"), QStringLiteral("--db"), databasePath(), email});
    // Also false when the binary could not be started, in which case the kill has nothing to do.
    if (!grant.waitForFinished(20000)) {
        grant.kill();
        grant.waitForFinished(5000);
        return false;
    }
    return grant.exitStatus() == QProcess::NormalExit && grant.exitCode() == 0;
}

qint64 BackendProcess::processId() const
{
    return isRunning() ? m_process->processId() : 0;
}
