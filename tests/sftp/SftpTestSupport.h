#pragma once

#include "platform/interfaces/NoticeSink.h"
#include "platform/ssh/HostKeyPrompt.h"
#include "services/FileChooser.h"

#include <QList>
#include <QPair>
#include <QPromise>
#include <QStringList>

#include <optional>

// What the file-browser tests put in place of the user: a notice recorder, a host-key prompt
// that accepts, and file choosers with scripted answers.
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

class AcceptingPrompt : public HostKeyPrompt {
public:
    QFuture<bool> confirmUnknownHostKey(const HostKeyInfo&) override
    {
        QPromise<bool> promise;
        promise.start();
        promise.addResult(true);
        promise.finish();
        return promise.future();
    }
};

class ScriptedChooser : public FileChooser {
public:
    std::optional<QString> chooseFile() override
    {
        ++fileQuestions;
        return file;
    }
    std::optional<QString> chooseFolder() override
    {
        ++folderQuestions;
        return folder;
    }
    std::optional<QString> file;
    std::optional<QString> folder;
    int fileQuestions = 0;
    int folderQuestions = 0;
};

} // namespace SftpTestSupport
