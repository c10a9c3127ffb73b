#pragma once

#include "SshTestServer.h"

#include <QDir>
#include <QProcess>
#include <QString>

#include <unistd.h>

// A system account that belongs to one kind of test, for tests that write into a user's real
// home on the server side (~/.ssh/authorized_keys), so the shared test accounts stay untouched.
// Made when missing (useradd, needs root, like the sshd fixture); its password is set each time.
namespace ThrowAwayUser {

inline bool ensure(const QString& name, const QString& password, QString* error)
{
    if (::geteuid() != 0) {
        *error = QStringLiteral("needs root to create the account %1").arg(name);
        return false;
    }
    if (QProcess::execute(QStringLiteral("id"), {name}) != 0 &&
        QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("--create-home"), QStringLiteral("--shell"),
                                                      QStringLiteral("/bin/bash"), name}) != 0) {
        *error = QStringLiteral("useradd %1 failed").arg(name);
        return false;
    }
    QProcess chpasswd;
    chpasswd.start(QStringLiteral("chpasswd"), {});
    chpasswd.write((name + QLatin1Char(':') + password + QLatin1Char('\n')).toUtf8());
    chpasswd.closeWriteChannel();
    if (!chpasswd.waitForFinished(30000) || chpasswd.exitCode() != 0) {
        *error = QStringLiteral("chpasswd for %1 failed").arg(name);
        return false;
    }
    return true;
}

// Removes the account's ~/.ssh, so a test starts from a user who never had one.
inline bool forgetSshFolder(const QString& name)
{
    const QString home = SshTestServer::homeOf(name);
    return !home.isEmpty() && home != QDir::rootPath() && QDir(home + QStringLiteral("/.ssh")).removeRecursively();
}

} // namespace ThrowAwayUser
