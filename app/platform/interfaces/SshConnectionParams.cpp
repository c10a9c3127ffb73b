/*
 * Places the default known_hosts file in the application's writable data folder.
 */
#include "platform/interfaces/SshConnectionParams.h"

#include <QStandardPaths>

QString SshConnectionParams::defaultKnownHostsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/known_hosts");
}
