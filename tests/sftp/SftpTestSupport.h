/*
 * Lets tests drive an SftpBrowser with nobody at the screen. A test scripts the chooser's answers,
 * starts an operation, calls settle(), and then compares the listing and the notices recorded in
 * order of arrival. Recorders and chooser keep their state in public members, so a test clears,
 * sets and reads them directly. writeFile() and readFile() go to the local file system, which lets
 * a result be checked apart from what the browser reports.
 */
#pragma once

#include "AcceptingHostKeyPrompt.h"
#include "models/SftpFileDetails.h"
#include "platform/interfaces/NoticeSink.h"
#include "providers/SftpBrowser.h"
#include "providers/SftpTransfers.h"
#include "services/FileChooser.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSet>
#include <QSignalSpy>
#include <QStringList>

#include <algorithm>
#include <optional>

// What the file-browser tests put in place of the user (with AcceptingHostKeyPrompt): a notice
// recorder and file choosers with scripted answers; and what they watch the browser with.
namespace SftpTestSupport {

class NoticeRecorder : public NoticeSink {
public:
    void showNotice(NoticeKind kind, const QString& text) override { notices << qMakePair(kind, text); }
    QStringList texts() const
    {
        QStringList result;
        for (const auto& notice : notices)
            result << notice.second;
        return result;
    }
    QList<QPair<NoticeKind, QString>> notices;
};

class ScriptedChooser : public FileChooser {
public:
    std::optional<QString> chooseFile() override
    {
        // Counted whatever the answer is, so a test can tell a question answered with no file from
        // one that was not asked.
        ++fileQuestions;
        return file;
    }
    std::optional<QString> chooseFolder() override
    {
        ++folderQuestions;
        return folder;
    }
    ExistingFile askAboutExisting(const QString& name) override
    {
        existingQuestions << name;
        return existing;
    }
    std::optional<QString> file;
    std::optional<QString> folder;
    ExistingFile existing = ExistingFile::Cancel;
    int fileQuestions = 0;
    int folderQuestions = 0;
    QStringList existingQuestions;
};

// The transfer lines a browser announces, as whoever shows it would draw them.
class TransferLines : public QObject {
public:
    explicit TransferLines(SftpTransfers* transfers)
    {
        // Passing this as the context ends the connection with this object, so the lambda cannot
        // reach destroyed members.
        connect(transfers, &SftpTransfers::transferStarted, this, [this](int id, const QString& what) {
            running.insert(id);
            started << what;
        });
        connect(transfers, &SftpTransfers::transferFinished, this, [this](int id) { running.remove(id); });
    }
    QSet<int> running;
    QStringList started;
};

// Waits on the browser's own announcements until no work is under way.
inline bool settle(const SftpBrowser& browser, int timeoutMs = 60000)
{
    QSignalSpy changes(&browser, &SftpBrowser::changed);
    const QDeadlineTimer deadline(timeoutMs);
    while (browser.pendingWork() > 0) {
        // The time left may drop to 0 after the expiry check, so the wait gets at least 1 ms.
        // After a timeout the counter decides, not the missing signal.
        if (deadline.hasExpired() || !changes.wait(int(std::max<qint64>(deadline.remainingTime(), 1))))
            return browser.pendingWork() == 0;
    }
    return true;
}

inline bool writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    // The marker keeps a failed read distinct from an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline QStringList namesOf(const QList<SftpFileDetails>& files)
{
    QStringList names;
    for (const SftpFileDetails& file : files)
        names << file.name;
    return names;
}

} // namespace SftpTestSupport
