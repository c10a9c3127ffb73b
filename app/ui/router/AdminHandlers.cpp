#include "ui/router/AdminHandlers.h"

#include "providers/AuthProvider.h"
#include "router/RouteContext.h"
#include "ui/router/Pages.h"

RoutePage AdminHandlers::login(RouteContext& context)
{
    if (context.watchAuth().authStatus() == AuthStatus::notAuthenticated)
        return Pages::loginView(context.readAuth());
    return Pages::dashboardView();
}

RoutePage AdminHandlers::registerPage(RouteContext& context)
{
    if (context.watchAuth().authStatus() == AuthStatus::notAuthenticated)
        return Pages::registerView(context.readAuth());
    return Pages::dashboardView();
}

RoutePage AdminHandlers::verification(RouteContext& context)
{
    if (context.watchAuth().authStatus() == AuthStatus::notAuthenticated)
        return Pages::verificationView(context.readAuth(),
                                       context.arguments().value(QStringLiteral("correoPersonal")).toString());
    return RoutePage::empty();
}
