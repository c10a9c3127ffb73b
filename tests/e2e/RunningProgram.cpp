/*
 * Runs the program inside the test process and records its notices in m_notices, the list the
 * waits and the failure messages read. The constructor writes ".env" into a temporary folder,
 * start() launches from it and connects the log, and end() drops the composition but keeps folder
 * and log. A mark is an index into that log, so marks taken before a restart still hold after it.
 * While waiting, the code also presses "OK" on notices that hold up others.
 */
#include "RunningProgram.h"

#include "JourneyKit.h"

#include "platform/notices/NoticeArea.h"
#include "platform/notices/NoticeBar.h"
#include "services/Startup.h"
#include "ui/AppComposition.h"
#include "ui/AppLauncher.h"
#include "ui/MyApp.h"

#include <QFile>
#include <QPushButton>

#include <exception>

RunningProgram::RunningProgram(const QString& apiUrl)
{
    setApiUrl(apiUrl);
}

// Ending here, before the members are destroyed, matters: m_notices is declared after m_app and
// would go first, while the window's connection could still append to it.
RunningProgram::~RunningProgram()
{
    end();
}

QString RunningProgram::envPath() const
{
    return m_dir.filePath(QStringLiteral(".env"));
}

QString RunningProgram::prefsFolder() const
{
    return m_dir.filePath(QStringLiteral("prefs"));
}

void RunningProgram::setApiUrl(const QString& apiUrl)
{
    QFile env(envPath());
    if (!env.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Journey::fail(QStringLiteral("cannot write %1").arg(envPath()));
        return;
    }
    env.write("API_URL=" + apiUrl.toUtf8() + '\n');
}

bool RunningProgram::start(std::source_location where)
{
    if (m_app)
        return true;
    // Only the preparation step is replaced, to point it at this object's ".env" and preferences;
    // the routes are the program's own.
    AppLauncher::Steps steps{
        .prepare =
            [this] {
                Startup::prepare(Startup::Options{envPath(), prefsFolder()});
            },
        .configureRoutes = AppLauncher::defaultSteps().configureRoutes,
    };
    // When start-up throws, m_app is left empty, so isRunning() stays false and start() may be
    // called again. The failure is reported at the caller's line.
    try {
        m_app = AppLauncher::start(steps);
    } catch (const StartupError& error) {
        Journey::fail(QStringLiteral("start-up stopped: %1").arg(error.text()), where);
        return false;
    } catch (const std::exception& error) {
        Journey::fail(QStringLiteral("start-up stopped: %1").arg(QString::fromLocal8Bit(error.what())), where);
        return false;
    }
    // Each start builds a new window, so the log is connected anew. With the notice area as
    // context, the connection ends when that area is destroyed.
    QObject::connect(window().noticeArea(), &NoticeArea::noticeShown, window().noticeArea(),
                     [this](NoticeKind kind, const QString& text) {
                         m_notices.append({kind, text});
                     });
    return true;
}

void RunningProgram::end()
{
    m_app.reset();
}

// Needs a running program: m_app is dereferenced without a check.
MyApp& RunningProgram::window() const
{
    return m_app->window();
}

void RunningProgram::hurryQueuedNotices()
{
    if (!m_app)
        return;
    NoticeArea* area = window().noticeArea();
    // A notice with nothing queued behind it is left on screen.
    if (area->pendingCount() > 0 && area->currentNotice() && area->currentNotice()->isVisible())
        Journey::click(area->currentNotice()->okButton());
}

bool RunningProgram::waitForNotice(NoticeKind kind, const QString& text, int mark, int timeoutMs,
                                   std::source_location where)
{
    // With three notices logged, noticeMark() gives 3 and the scan starts at index 3, so older
    // notices with the same text do not count.
    const auto seen = [&] {
        for (int i = mark; i < m_notices.size(); ++i) {
            if (m_notices[i].kind == kind && m_notices[i].text == text)
                return true;
        }
        return false;
    };
    const bool found = QTest::qWaitFor(
        [&] {
            if (seen())
                return true;
            hurryQueuedNotices();
            return false;
        },
        timeoutMs);
    if (!found) {
        Journey::fail(QStringLiteral("no %1 notice \"%2\"; notices since then:\n%3")
                          .arg(kind == NoticeKind::Error ? QStringLiteral("error") : QStringLiteral("success"), text,
                               noticesSince(mark)),
                      where);
    }
    return found;
}

QString RunningProgram::waitForErrorNotice(int mark, int timeoutMs, std::source_location where)
{
    // Stays null until the first error is stored, which is why the wait's own result can be
    // dropped.
    QString text;
    (void)QTest::qWaitFor(
        [&] {
            const QStringList errors = errorsSince(mark);
            if (!errors.isEmpty()) {
                text = errors.first();
                return true;
            }
            hurryQueuedNotices();
            return false;
        },
        timeoutMs);
    if (text.isNull())
        Journey::fail(QStringLiteral("no error notice; notices since then:\n%1").arg(noticesSince(mark)), where);
    return text;
}

QStringList RunningProgram::errorsSince(int mark) const
{
    QStringList errors;
    for (int i = mark; i < m_notices.size(); ++i) {
        if (m_notices[i].kind == NoticeKind::Error)
            errors << m_notices[i].text;
    }
    return errors;
}

QString RunningProgram::noticesSince(int mark) const
{
    QStringList lines;
    for (int i = mark; i < m_notices.size(); ++i)
        lines << (m_notices[i].kind == NoticeKind::Error ? QStringLiteral("[error] ") : QStringLiteral("[ok] ")) +
                     m_notices[i].text;
    return lines.isEmpty() ? QStringLiteral("(none)") : lines.join(QLatin1Char('\n'));
}
