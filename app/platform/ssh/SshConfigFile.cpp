#include "platform/ssh/SshConfigFile.h"

#include <QDir>
#include <QFile>

#include <fnmatch.h>
#include <functional>
#include <glob.h>

namespace {

// ssh stops at this depth of nested Include lines (READCONF_MAX_DEPTH).
constexpr int maxIncludeDepth = 16;

bool isConcreteAlias(const QString& pattern)
{
    return !pattern.isEmpty() && !pattern.contains(QLatin1Char('*')) && !pattern.contains(QLatin1Char('?')) &&
           !pattern.contains(QLatin1Char('!'));
}

// A block no host is in: what stands for a Match block that would have to run a command.
const QByteArray neverMatching = QByteArrayLiteral("Host !*");

// Whether a Match line has an `exec` criterion (criteria are keyword and argument pairs, apart
// from the three that take none).
bool runsCommand(const QStringList& criteria)
{
    for (qsizetype i = 0; i < criteria.size();) {
        const QString keyword = criteria[i].toLower();
        if (keyword == QLatin1String("all") || keyword == QLatin1String("canonical") ||
            keyword == QLatin1String("final")) {
            ++i;
            continue;
        }
        if (keyword == QLatin1String("exec") || keyword == QLatin1String("!exec"))
            return true;
        i += 2;
    }
    return false;
}

} // namespace

SshConfigFile::SshConfigFile(SshConfigPaths paths) : m_paths(std::move(paths))
{
    load(m_paths.configFile, 0);
}

void SshConfigFile::load(const QString& path, int depth)
{
    if (m_files.contains(path) || depth > maxIncludeDepth)
        return;
    QList<Line>& lines = m_files[path];
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QList<Line> read;
    while (!file.atEnd()) {
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        const QStringList words = splitLine(text);
        if (words.isEmpty())
            continue;
        Line line{words.first().toLower(), words.mid(1), text, {}};
        if (line.keyword == QLatin1String("include"))
            line.includes = includedFiles(line.args);
        read.append(line);
    }
    lines = read;
    for (const Line& line : std::as_const(read)) {
        for (const QString& included : line.includes)
            load(included, depth + 1);
    }
}

QStringList SshConfigFile::includedFiles(const QStringList& patterns) const
{
    QStringList files;
    for (const QString& pattern : patterns) {
        QString path = expandTilde(pattern, m_paths.homeDir);
        if (QDir::isRelativePath(path))
            path = QDir(m_paths.sshDir).filePath(path);
        glob_t found{};
        // A pattern that matches nothing is no error for ssh: it reads nothing.
        if (::glob(QFile::encodeName(path).constData(), 0, nullptr, &found) == 0) {
            for (size_t i = 0; i < found.gl_pathc; ++i)
                files << QFile::decodeName(found.gl_pathv[i]);
        }
        ::globfree(&found);
    }
    return files;
}

QStringList SshConfigFile::aliases() const
{
    QStringList names;
    // Every file read, in the order ssh meets them.
    std::function<void(const QString&, int)> visit = [&](const QString& path, int depth) {
        if (depth > maxIncludeDepth)
            return;
        for (const Line& line : m_files.value(path)) {
            if (line.keyword == QLatin1String("host")) {
                for (const QString& pattern : line.args) {
                    if (isConcreteAlias(pattern) && !names.contains(pattern))
                        names << pattern;
                }
            }
            for (const QString& included : line.includes)
                visit(included, depth + 1);
        }
    };
    visit(m_paths.configFile, 0);
    return names;
}

SshConfigFile::Entry SshConfigFile::firstOf(const QString& alias, const QStringList& keywords) const
{
    Entry found;
    walk(m_paths.configFile, alias, keywords, false, 0, found);
    return found;
}

bool SshConfigFile::walk(const QString& path, const QString& alias, const QStringList& keywords, bool neverMatch,
                         int depth, Entry& found) const
{
    if (depth > maxIncludeDepth)
        return false;
    // Each file starts as if before any Host line; what it reads is gated by the Include's block.
    bool active = !neverMatch;
    for (const Line& line : m_files.value(path)) {
        if (line.keyword == QLatin1String("host")) {
            active = !neverMatch && hostMatches(line.args, alias);
        } else if (line.keyword == QLatin1String("match")) {
            active = !neverMatch && line.args.size() == 1 &&
                     line.args.first().compare(QLatin1String("all"), Qt::CaseInsensitive) == 0;
        } else if (line.keyword == QLatin1String("include")) {
            for (const QString& included : line.includes) {
                if (walk(included, alias, keywords, neverMatch || !active, depth + 1, found))
                    return true;
            }
        } else if (active && keywords.contains(line.keyword)) {
            found = {line.keyword, line.args};
            return true;
        }
    }
    return false;
}

QByteArray SshConfigFile::flattenedFor(const QString& alias) const
{
    QByteArray out;
    flatten(m_paths.configFile, alias, QString(), 0, out);
    return out;
}

void SshConfigFile::flatten(const QString& path, const QString& alias, const QString& enclosing, int depth,
                            QByteArray& out) const
{
    if (depth > maxIncludeDepth)
        return;
    // The block line in force; empty while no block has started anywhere ("everything").
    QString block = enclosing;
    bool active = true;
    for (const Line& line : m_files.value(path)) {
        if (line.keyword == QLatin1String("host")) {
            active = hostMatches(line.args, alias);
            block = line.text;
        } else if (line.keyword == QLatin1String("match")) {
            // libssh evaluates the criteria; the lines it gates stay behind it. libssh would also
            // run an `exec` command, and listing hosts runs nothing: such a block applies to none.
            const bool command = runsCommand(line.args);
            active = !command;
            block = command ? QString::fromLatin1(neverMatching) : line.text;
            if (command) {
                out += neverMatching + '\n';
                continue;
            }
        }
        if (line.keyword != QLatin1String("include")) {
            out += line.text.toUtf8() + '\n';
            continue;
        }
        if (!active)
            continue;
        for (const QString& included : line.includes)
            flatten(included, alias, block, depth + 1, out);
        out += (block.isEmpty() ? QByteArrayLiteral("Match all") : block.toUtf8()) + '\n';
    }
}

bool SshConfigFile::hostMatches(const QStringList& patterns, const QString& host)
{
    const QByteArray name = host.toUtf8();
    bool matched = false;
    for (const QString& pattern : patterns) {
        const bool negated = pattern.startsWith(QLatin1Char('!'));
        const QByteArray glob = (negated ? pattern.mid(1) : pattern).toUtf8();
        // Host names compare without regard to case, as ssh lower-cases both sides.
        if (::fnmatch(glob.constData(), name.constData(), FNM_CASEFOLD) != 0)
            continue;
        if (negated)
            return false;
        matched = true;
    }
    return matched;
}

QString SshConfigFile::expandTilde(const QString& path, const QString& home)
{
    if (path == QLatin1String("~"))
        return home;
    if (path.startsWith(QLatin1String("~/")))
        return QDir(home).filePath(path.mid(2));
    return path;
}

QStringList SshConfigFile::splitLine(const QString& text)
{
    // ssh's words: the keyword ends at a blank or '='; arguments are blank-separated, double or
    // single quotes keep blanks inside one, and a word starting with '#' begins a comment.
    QStringList words;
    const QString line = text.trimmed();
    int i = 0;
    const int n = int(line.size());
    const auto skipBlanks = [&] {
        while (i < n && line[i].isSpace())
            ++i;
    };
    skipBlanks();
    if (i < n && line[i] == QLatin1Char('#'))
        return {};
    QString keyword;
    while (i < n && !line[i].isSpace() && line[i] != QLatin1Char('='))
        keyword += line[i++];
    if (keyword.isEmpty())
        return {};
    words << keyword;
    skipBlanks();
    if (i < n && line[i] == QLatin1Char('=')) {
        ++i;
        skipBlanks();
    }
    while (i < n) {
        if (line[i] == QLatin1Char('#'))
            break;
        QString word;
        while (i < n && !line[i].isSpace()) {
            const QChar c = line[i];
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                const int close = int(line.indexOf(c, i + 1));
                const int end = close < 0 ? n : close;
                word += line.mid(i + 1, end - i - 1);
                i = close < 0 ? n : close + 1;
            } else {
                word += c;
                ++i;
            }
        }
        words << word;
        skipBlanks();
    }
    return words;
}
