#pragma once

#include "platform/interfaces/HostKeyPrompt.h"
#include "platform/interfaces/Navigator.h"
#include "platform/interfaces/NoticeSink.h"
#include "platform/terminal/TerminalEmulator.h"
#include "providers/TerminalProvider.h"
#include "services/NavigationService.h"
#include "services/NotificationsService.h"

#include <QDir>
#include <QList>
#include <QPair>
#include <QPromise>
#include <QStringList>
#include <QTest>

#include <memory>

// Stand-ins for the window's navigator and notice area: they record what the state objects ask
// of them, which is what these tests check.
class RecordingNavigator : public Navigator {
public:
    RecordingNavigator() { NavigationService::setNavigatorKey(this); }
    ~RecordingNavigator() override { NavigationService::setNavigatorKey(nullptr); }
    void push(const QString& route, const QVariantMap&) override { calls << QStringLiteral("push ") + route; }
    void replace(const QString& route, const QVariantMap&) override { calls << QStringLiteral("replace ") + route; }
    void pop() override { calls << QStringLiteral("pop"); }
    QStringList calls;
};

class RecordingNotices : public NoticeSink {
public:
    RecordingNotices() { NotificationsService::setMessengerKey(this); }
    ~RecordingNotices() override { NotificationsService::setMessengerKey(nullptr); }
    void showNotice(NoticeKind kind, const QString& text) override
    {
        (kind == NoticeKind::Success ? successes : errors) << text;
    }
    QStringList successes;
    QStringList errors;
};

// Answers host-key questions: accept, refuse, or never (the attempt then waits).
class FixedHostKeyPrompt : public HostKeyPrompt {
public:
    enum class Answer { Accept, Refuse, Never };
    explicit FixedHostKeyPrompt(Answer answer) : m_answer(answer) {}
    ~FixedHostKeyPrompt() override
    {
        // Ends the futures of unanswered questions without a result, so code still waiting on one
        // is released.
        for (const auto& promise : m_pending)
            promise->finish();
    }
    QFuture<bool> confirmUnknownHostKey(const HostKeyInfo&) override
    {
        ++asked;
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        if (m_answer == Answer::Never) {
            m_pending << promise;
        } else {
            promise->addResult(m_answer == Answer::Accept);
            promise->finish();
        }
        return promise->future();
    }
    int asked = 0;

private:
    Answer m_answer;
    QList<std::shared_ptr<QPromise<bool>>> m_pending;
};

inline int openDescriptorCount()
{
    return int(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// The session's whole store (screen and scrollback), one line of text per row.
inline QString screenText(const TerminalProvider& session)
{
    const TerminalEmulator& terminal = session.terminal();
    QStringList lines;
    for (int line = 0; line < terminal.lineCount(); ++line)
        lines << terminal.lineText(line);
    return lines.join(QLatin1Char('\n'));
}

// Waits for `needle` to show anywhere in the session's store.
inline bool screenShows(const TerminalProvider& session, const QString& needle, int timeoutMs = 10000)
{
    return QTest::qWaitFor([&] { return screenText(session).contains(needle); }, timeoutMs);
}
