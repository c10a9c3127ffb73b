/*
 * Turns static calls into notices on one installed sink, the method called deciding between
 * Success and Error. Without a sink the text is dropped silently.
 */
#include "services/NotificationsService.h"

#include "platform/interfaces/NoticeSink.h"

namespace {
// Borrowed, so it has to be reset before the sink is destroyed.
NoticeSink* g_sink = nullptr;
}

void NotificationsService::setMessengerKey(NoticeSink* sink)
{
    g_sink = sink;
}

NoticeSink* NotificationsService::messengerKey()
{
    return g_sink;
}

void NotificationsService::showSnackbar(const QString& text)
{
    if (g_sink)
        g_sink->showNotice(NoticeKind::Success, text);
}

void NotificationsService::showSnackbarError(const QString& text)
{
    if (g_sink)
        g_sink->showNotice(NoticeKind::Error, text);
}

void NotificationsService::showSnackbarErrorWithAction(const QString& text, const NoticeAction& action)
{
    if (g_sink)
        g_sink->showNoticeWithAction(NoticeKind::Error, text, action);
}
