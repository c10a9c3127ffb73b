#pragma once

#include <QProcess>
#include <QString>

// A throw-away ed25519 pair at `path` (and `path`.pub) without a passphrase; the private half only
// its owner may read, as ssh-keygen leaves it.
inline bool makeTestKeyPair(const QString& path)
{
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                  QString(), QStringLiteral("-C"), QStringLiteral("journey"), QStringLiteral("-f"), path});
    return keygen.waitForFinished(30000) && keygen.exitStatus() == QProcess::NormalExit && keygen.exitCode() == 0;
}
