#pragma once

#include "platform/interfaces/NoticeSink.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

class MyApp;
class QWidget;

// What the account tests share: the program's own start-up steps (route table included) pointed
// at a backend of the test's choosing, with a preference folder of their own, and a record of
// every notice.
class AccountsHarness {
public:
    AccountsHarness();

    // Writes a ".env" with API_URL = `apiUrl` and runs the start-up steps (configuration,
    // preference store, backend client). False with `error` set when start-up stops.
    bool prepare(const QString& apiUrl, QString* error = nullptr);
    // The next run of the program: the store is flushed, closed and opened again from disk
    // (and the secret store), and the backend client is configured from it.
    bool restart(QString* error = nullptr);

    QString prefsFolder() const { return m_dir.filePath(QStringLiteral("prefs")); }
    QString preferencesFile() const { return m_dir.filePath(QStringLiteral("prefs/preferences.ini")); }

private:
    QTemporaryDir m_dir;
    QString m_envPath;
};

// Records every notice (and still hands it on to the window's notice area when there is one).
class NoticeRecorder : public NoticeSink {
public:
    struct Notice {
        NoticeKind kind;
        QString text;
    };

    // Installs itself as the notice handle, in front of whatever handle was installed.
    NoticeRecorder();
    ~NoticeRecorder() override;

    void showNotice(NoticeKind kind, const QString& text) override;

    QList<Notice> notices;
    QStringList errorTexts() const;
    QStringList successTexts() const;
    void clear() { notices.clear(); }

private:
    NoticeSink* m_forward;
};

// Captures every console line (debug, warning, ...) while it lives, so tests can prove what is
// and is not written there.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    QStringList lines() const;
    bool contains(const QString& text) const;
};

// The page the navigator shows right now, below its route wrapper (nullptr for an empty page).
QWidget* shownPage(MyApp& app);
// The name of the page the route chose ("DashboardView", "HostPersonalView/<host>/<owner>", ...);
// empty for the empty page.
QString shownPageName(MyApp& app);
// The object name of the layout around the navigator ("SplashLayout", "AuthLayout", ...).
QString layoutName(MyApp& app);
