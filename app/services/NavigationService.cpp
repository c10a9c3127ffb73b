/*
 * Forwards static navigation calls to one process-wide navigator pointer. The request methods
 * check it first, so without a navigator they do nothing and report nothing.
 */
#include "services/NavigationService.h"

#include "platform/interfaces/Navigator.h"

namespace {
// Not owned: the installer must clear it before the navigator dies, as MyApp's destructor does
// when the handle is still its own.
Navigator* g_navigator = nullptr;
}

void NavigationService::setNavigatorKey(Navigator* navigator)
{
    g_navigator = navigator;
}

Navigator* NavigationService::navigatorKey()
{
    return g_navigator;
}

void NavigationService::navigateTo(const QString& route)
{
    if (g_navigator)
        g_navigator->push(route, {});
}

void NavigationService::leaveTo(const QString& route, const QObject* from)
{
    if (g_navigator)
        g_navigator->leave(route, from);
}

void NavigationService::replaceTo(const QString& route)
{
    if (g_navigator)
        g_navigator->replace(route, {});
}

void NavigationService::verificationReplaceTo(const QVariantMap& arguments)
{
    if (g_navigator)
        g_navigator->replace(QStringLiteral("/auth/verification"), arguments);
}

void NavigationService::pop()
{
    if (g_navigator)
        g_navigator->pop();
}
