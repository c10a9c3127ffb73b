#pragma once

#include "platform/interfaces/NoticeSink.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <source_location>

class AppComposition;
class MyApp;

// The program as main() builds it, run inside the test process: the real start-up steps with a
// configuration file of the journey's own (".env" with the test backend's "API_URL") and a
// preference folder that outlives restarts, then the composition with its shown window.
// Ending it is what ending the program does (the window goes, the state goes, the SSH workers
// are joined); starting again afterwards is the next run of the program on the same machine.
//
// It also keeps the log of every notice the window put on screen, in order.
class RunningProgram {
public:
    struct Notice {
        NoticeKind kind;
        QString text;
    };

    explicit RunningProgram(const QString& apiUrl);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Writes ".env" for the next start.
    void setApiUrl(const QString& apiUrl);
    // Runs start-up; false (and a failure) when it stopped early.
    bool start(std::source_location where = std::source_location::current());
    // Ends the program.
    void end();
    bool isRunning() const { return m_app != nullptr; }

    AppComposition& composition() const { return *m_app; }
    MyApp& window() const;

    const QList<Notice>& notices() const { return m_notices; }
    // The position in the notice log from which a later wait looks.
    int noticeMark() const { return int(m_notices.size()); }
    // Waits until a notice with exactly `text` has been on screen since `mark`. Notices queued
    // behind others are brought forward with their "OK", as an impatient user does.
    bool waitForNotice(NoticeKind kind, const QString& text, int mark, int timeoutMs = 60000,
                       std::source_location where = std::source_location::current());
    // Waits for any error notice since `mark` and returns its text (empty and a failure if none).
    QString waitForErrorNotice(int mark, int timeoutMs = 60000,
                               std::source_location where = std::source_location::current());
    // The error notices shown since `mark`.
    QStringList errorsSince(int mark) const;
    // Every notice since `mark`, one per line, for failure messages.
    QString noticesSince(int mark) const;

    QString envPath() const;
    QString prefsFolder() const;

private:
    void hurryQueuedNotices();

    QTemporaryDir m_dir;
    std::unique_ptr<AppComposition> m_app;
    QList<Notice> m_notices;
};
