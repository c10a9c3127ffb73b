/*
 * Runs the program's start-up steps against a temporary folder and gives tests ways to observe the
 * result. prepare() writes the env file and hands over to restart(), which reopens the
 * process-wide store and configures the routes, so it has to succeed before an app window is
 * built. NoticeRecorder and LogCapture each put themselves in front of an installed handler,
 * record what passes, hand it on, and step back out when destroyed. The free functions at the end
 * read the current page and layout from a running app.
 */
#include "AccountsHarness.h"

#include "api/restApi.h"
#include "platform/navigator/PageNavigator.h"
#include "router/AppRouter.h"
#include "services/LocalStorage.h"
#include "services/NotificationsService.h"
#include "services/Startup.h"
#include "ui/MyApp.h"
#include "ui/router/RouteHandlerGroups.h"
#include "ui/router/RouteHost.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

AccountsHarness::AccountsHarness()
{
    m_envPath = m_dir.filePath(QStringLiteral("env"));
}

bool AccountsHarness::prepare(const QString& apiUrl, QString* error)
{
    QFile env(m_envPath);
    if (!env.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = env.errorString();
        return false;
    }
    // The file is closed before restart() so that its content is on disk when the start-up steps
    // read it by path.
    env.write("API_URL=" + apiUrl.toUtf8() + "\n");
    env.close();
    return restart(error);
}

bool AccountsHarness::restart(QString* error)
{
    try {
        // The store is global, so the one closed here may have been opened through another
        // harness; on a first start there is none to close.
        if (LocalStorage::isOpen())
            LocalStorage::close();
        Startup::Options options;
        options.envPath = m_envPath;
        options.prefsFolder = prefsFolder();
        Startup::prepare(options);
        // The program defines its routes right after these steps; without them every path
        // would fall through to an empty page.
        AppRouter::configureRoutes(RouteHandlerGroups::all());
        return true;
    } catch (const StartupError& failure) {
        if (error)
            *error = failure.text();
        return false;
    }
}

NoticeRecorder::NoticeRecorder() : m_forward(NotificationsService::messengerKey())
{
    NotificationsService::setMessengerKey(this);
}

NoticeRecorder::~NoticeRecorder()
{
    // A recorder installed later stays in place; only the current one hands the handle back.
    if (NotificationsService::messengerKey() == this)
        NotificationsService::setMessengerKey(m_forward);
}

void NoticeRecorder::showNotice(NoticeKind kind, const QString& text)
{
    notices.append({kind, text});
    if (m_forward)
        m_forward->showNotice(kind, text);
}

QStringList NoticeRecorder::errorTexts() const
{
    QStringList out;
    for (const Notice& notice : notices) {
        if (notice.kind == NoticeKind::Error)
            out << notice.text;
    }
    return out;
}

QStringList NoticeRecorder::successTexts() const
{
    QStringList out;
    for (const Notice& notice : notices) {
        if (notice.kind == NoticeKind::Success)
            out << notice.text;
    }
    return out;
}

namespace {

// Shared at file level because a Qt message handler is a plain function with no object attached.
// Two captures must therefore not overlap: the second would clear the first one's lines.
QMutex g_logMutex;
QStringList g_logLines;
QtMessageHandler g_previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // Held for the append only, so other threads can add lines while the earlier handler is
        // still writing.
        QMutexLocker lock(&g_logMutex);
        g_logLines << message;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&g_logMutex);
    g_logLines.clear();
    g_previousHandler = qInstallMessageHandler(captureMessage);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&g_logMutex);
    return g_logLines;
}

bool LogCapture::contains(const QString& text) const
{
    // Searches a copy, so the lock is free during the search and later messages are not seen.
    const QStringList all = lines();
    for (const QString& line : all) {
        if (line.contains(text))
            return true;
    }
    return false;
}

QWidget* shownPage(MyApp& app)
{
    // The cast gives null for a null page as well as for one that is not a RouteHost.
    auto* host = qobject_cast<RouteHost*>(app.navigator()->currentPage());
    return host ? host->page() : nullptr;
}

QString shownPageName(MyApp& app)
{
    auto* host = qobject_cast<RouteHost*>(app.navigator()->currentPage());
    return host && host->page() ? host->pageName() : QString();
}

QString layoutName(MyApp& app)
{
    return app.currentLayout() ? app.currentLayout()->objectName() : QString();
}
