#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Runs the real reference backend (sshdesk-server) for one test: on 127.0.0.1 with a port the
// system picks, with a throw-away database, mail outbox and key file in a temporary folder.
//
//     BackendProcess backend;                        // or BackendProcess backend({.resendCooldownSeconds = 60});
//     QVERIFY2(backend.start(), qPrintable(backend.errorString()));
//     restApi base address: backend.baseUrl()        // "http://127.0.0.1:PORT", routes at its root
//     ... register "ana@example.com" through the API ...
//     QString code = backend.latestCode("ana@example.com");   // six digits from the newest mail
//     QVERIFY(backend.grantDev("ana@example.com"));          // the account gets "DEV_ROLE"
//
// The destructor stops the server (SIGTERM, then SIGKILL after 10 s). stop() followed by start()
// restarts it on the same files, so data survives. Everything the server prints goes to a log file,
// read with log(). The binary is the one built with this tree, or $SSHDESK_SERVER_BIN if set.
// With SSHDESK_TEST_POSTGRES set (TestPostgres), the database is a fresh PostgreSQL database of
// its own and databasePath() is its URL; `Options::databaseUrl` shares one database between
// several backends (server instances behind a proxy).
class BackendProcess {
public:
    struct Options {
        // 0 lets a new code be asked for at once (the server's own default is 60 s).
        int resendCooldownSeconds = 0;
        // 0 keeps the server's defaults (7 days for tokens, 15 minutes for codes).
        int tokenTtlSeconds = 0;
        int codeTtlSeconds = 0;
        // False lifts the server's limits on verification mails per client address and per
        // addressee, since tests register many accounts from 127.0.0.1; true keeps the server's own.
        bool mailLimits = false;
        QStringList extraArguments;
        // A postgresql:// URL to use instead of this backend's own database; the password is the
        // fixture's (TestPostgres).
        QString databaseUrl;
        // Another backend's key file, which every instance on one database must share.
        QString keyFile;
    };

    BackendProcess();
    explicit BackendProcess(Options options);
    ~BackendProcess();
    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;

    // Starts the server and waits (up to 20 s) until it listens. False with errorString() if not.
    bool start();
    // SIGTERM and wait; returns the server's exit code (-1 if it had to be killed or never ran).
    int stop();
    bool isRunning() const;
    // The server's process id while it runs (0 otherwise), for tests that freeze, kill or read it.
    qint64 processId() const;

    QString baseUrl() const;
    quint16 port() const { return m_port; }

    // The six-digit code of the newest message to `email` in the outbox; empty when there is none.
    // Each new code (registration, resend) replaces the previous one, so the newest is the one that works.
    QString latestCode(const QString& email) const;
    // Number of messages to `email` in the outbox.
    int messageCount(const QString& email) const;
    // Gives "DEV_ROLE" to the account with this address (server sub-command grant-dev).
    bool grantDev(const QString& email) const;

    QString log() const;
    QString errorString() const { return m_error; }
    QString serverBinary() const;
    QString folder() const { return m_dir.path(); }
    // The SQLite file, or the PostgreSQL URL when the backend runs on PostgreSQL.
    QString databasePath() const;
    QString outboxPath() const { return m_dir.filePath(QStringLiteral("outbox")); }
    QString keyFilePath() const;
    QString logPath() const { return m_dir.filePath(QStringLiteral("server.log")); }

private:
    QStringList arguments() const;
    // Creates the PostgreSQL database on first use when running on PostgreSQL.
    bool prepareDatabase() const;
    QProcessEnvironment environment() const;
    // Messages to `email`, newest first, as their whole text.
    QStringList messagesTo(const QString& email) const;

    Options m_options;
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    // Made on first use, by start() or grantDev() (which may come first).
    mutable QString m_databaseUrl;
    mutable bool m_databaseChosen = false;
    mutable QString m_error;
};
