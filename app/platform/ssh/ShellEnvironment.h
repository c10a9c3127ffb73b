#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// The environment variables a shell session asks the server to set: this machine's LANG and
// LC_* (what Debian's ssh_config sends with SendEnv), so the remote shell speaks the user's
// language and character set even where the server has no default locale, and COLORTERM, which
// tells programs this terminal draws 24-bit colour.
class ShellEnvironment {
public:
    static QList<QPair<QByteArray, QByteArray>> requests();
};
