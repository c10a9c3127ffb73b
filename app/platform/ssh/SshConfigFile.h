#pragma once

#include "platform/ssh/SshConfigPaths.h"

#include <QHash>
#include <QList>
#include <QStringList>

// The few lines of an OpenSSH client configuration that libssh cannot tell us about: which
// concrete aliases the `Host` lines name (libssh resolves a host it is given, it lists none) and
// the keywords libssh keeps in a form it does not give back (IdentityFile, ProxyJump).
//
// `Include` is followed as ssh follows it: a relative path is under ~/.ssh, `~` is the home
// folder, glob patterns are expanded and their files read in sorted order, at most 16 levels
// deep. An Include met in a block that does not apply reads nothing for that host.
class SshConfigFile {
public:
    struct Entry {
        QString keyword; // lower case; empty when nothing applied
        QStringList args;
    };

    explicit SshConfigFile(SshConfigPaths paths);

    // Every concrete alias (without `*`, `?` or `!`) of every Host line of every file read, in
    // file order, each once. Aliases named only in Match blocks are not aliases.
    QStringList aliases() const;

    // The first line, among `keywords` (lower case), of the blocks that apply to `alias`: the lines
    // before any Host or Match line, Host blocks with a pattern list that matches it, and
    // "Match all". Other Match criteria are left to libssh, which evaluates them for what it
    // resolves; here their blocks give nothing.
    Entry firstOf(const QString& alias, const QStringList& keywords) const;

    // The configuration as libssh should read it for `alias`: every Include replaced by the files
    // it reads (libssh 0.10.6 follows only the first Include line of a file), those in a Host
    // block that does not apply to `alias` left out, and the block in force written again after
    // the inserted lines so that what follows is read under it, as ssh does. A Match block with
    // an `exec` criterion becomes one that applies to no host: libssh would run the command.
    QByteArray flattenedFor(const QString& alias) const;

    // ssh's pattern-list rule: no negated pattern matches and at least one plain one does.
    static bool hostMatches(const QStringList& patterns, const QString& host);
    // `~` and `~/...` under `home`.
    static QString expandTilde(const QString& path, const QString& home);

private:
    struct Line {
        QString keyword;
        QStringList args;
        QString text;
        // For an Include: the files it names, in the order ssh reads them.
        QStringList includes;
    };

    void load(const QString& path, int depth);
    QStringList includedFiles(const QStringList& patterns) const;
    bool walk(const QString& path, const QString& alias, const QStringList& keywords, bool neverMatch, int depth,
              Entry& found) const;
    void flatten(const QString& path, const QString& alias, const QString& enclosing, int depth, QByteArray& out) const;
    static QStringList splitLine(const QString& line);

    SshConfigPaths m_paths;
    QHash<QString, QList<Line>> m_files;
};
