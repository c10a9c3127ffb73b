#pragma once

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

// The two worlds the secret-store tests run in. Through with-secret-service.sh: a real Secret
// Service and a disposable HOME. Alone: no D-Bus whatsoever (even in a desktop session) and a HOME
// of our own. Either way every file the program may write lies below one throw-away root.
namespace SecretStoreWorld {

// Whether this run goes through with-secret-service.sh.
inline bool hasSecretService()
{
    return qEnvironmentVariable("SSHDESK_SECRET_SERVICE") == QLatin1String("1");
}

// Sets up this run's world before the application object exists and returns its root; `ownRoot`
// holds the root of a run without a Secret Service and must outlive the test.
inline QString prepare(bool secretService, const QTemporaryDir& ownRoot)
{
    if (secretService)
        return QFileInfo(qEnvironmentVariable("HOME")).absolutePath();
    const QString root = ownRoot.path();
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
        qunsetenv(name);
    qputenv("HOME", QFile::encodeName(root + "/home"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "/cache"));
    return root;
}

// Every regular file under `root` that contains `secret`.
inline QStringList filesContaining(const QString& root, const QByteArray& secret)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (it.fileInfo().isFile() && file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
            found.append(path);
    }
    return found;
}

// The warnings logged since the last clear(), gathered by collectWarnings.
inline QStringList& warnings()
{
    static QStringList lines;
    return lines;
}

// A message handler that keeps the warnings and still prints every message.
inline void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        warnings().append(text);
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace SecretStoreWorld
