#pragma once

#include <QString>

// Where a user's OpenSSH client configuration lives: the file, the folder relative `Include`
// paths are read from, and the home folder `~` stands for.
struct SshConfigPaths {
    QString configFile;
    QString sshDir;
    QString homeDir;

    // `home`/.ssh/config, as ssh reads it for the user whose home that is.
    static SshConfigPaths ofHome(const QString& home);
    // The user running the program ($HOME, as the rest of the program's folders follow it).
    static SshConfigPaths ofUser();
};
