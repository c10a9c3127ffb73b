/*
 * Gives each caller a fresh database in a PostgreSQL cluster that is already running. The folder
 * named by SSHDESK_TEST_POSTGRES holds one small text file per setting, and the getters read these
 * anew on each call. createDatabase() puts the settings together, runs the createdb program and
 * returns a URL for the new database.
 */
#include "TestPostgres.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

bool TestPostgres::enabled()
{
    return !qEnvironmentVariable("SSHDESK_TEST_POSTGRES").isEmpty();
}

QString TestPostgres::fixtureValue(const char* name)
{
    // A file that cannot be opened gives an empty string, which callers take to mean that the
    // fixture is not there. Trimming drops the newline at the end of the file, which would
    // otherwise end up in arguments and URLs.
    QFile file(qEnvironmentVariable("SSHDESK_TEST_POSTGRES") + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString TestPostgres::password()
{
    return fixtureValue("password");
}

QString TestPostgres::socketFolder()
{
    const QString cluster = fixtureValue("cluster");
    return cluster.isEmpty() ? QString() : cluster + QStringLiteral("/socket");
}

QString TestPostgres::port()
{
    return fixtureValue("port");
}

QString TestPostgres::user()
{
    return fixtureValue("user");
}

QString TestPostgres::binFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("SSHDESK_PG_BIN");
    return fromEnvironment.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : fromEnvironment;
}

QString TestPostgres::createDatabase(QString* error)
{
    // The port stands for the whole fixture: without it nothing is run and the caller gets a
    // message instead.
    if (port().isEmpty()) {
        *error = QStringLiteral("the postgres fixture is not running (folder %1)")
                     .arg(qEnvironmentVariable("SSHDESK_TEST_POSTGRES"));
        return {};
    }
    // Unique across the test processes that ctest runs side by side.
    const QString name = QStringLiteral("t%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    QProcess create;
    create.setProcessChannelMode(QProcess::MergedChannels);
    // createdb goes through the cluster's Unix socket folder, while the URL returned below uses
    // TCP on 127.0.0.1.
    create.start(binFolder() + QStringLiteral("/createdb"), {QStringLiteral("-h"), socketFolder(), QStringLiteral("-p"),
                                                             port(), QStringLiteral("-U"), user(), name});
    if (!create.waitForFinished(60000) || create.exitStatus() != QProcess::NormalExit || create.exitCode() != 0) {
        *error = QStringLiteral("createdb failed: %1").arg(QString::fromUtf8(create.readAll()));
        return {};
    }
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(user(), port(), name);
}
