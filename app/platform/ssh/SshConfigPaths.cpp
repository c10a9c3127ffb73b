/*
 * Builds the configuration paths from a home folder: /home/ana gives /home/ana/.ssh and, inside
 * it, config.
 */
#include "platform/ssh/SshConfigPaths.h"

#include <QDir>

SshConfigPaths SshConfigPaths::ofHome(const QString& home)
{
    const QString sshDir = QDir(home).filePath(QStringLiteral(".ssh"));
    return {QDir(sshDir).filePath(QStringLiteral("config")), sshDir, home};
}

SshConfigPaths SshConfigPaths::ofUser()
{
    return ofHome(QDir::homePath());
}
