#include "ui/router/AdminHandlers.h"

#include "providers/AuthProvider.h"
#include "router/RouteContext.h"
#include "ui/router/Pages.h"

RoutePage AdminHandlers::login(RouteContext& context)
{
    const AuthStatus status = context.watchAuth().authStatus();
    // Nobody sees a page while the stored session is being checked (the splash covers the
    // navigator); a page built now would be kept once the answer is in, built for no user.
    if (status == AuthStatus::checking)
        return RoutePage::empty();
    if (status == AuthStatus::notAuthenticated)
        return Pages::loginView(context.readAuth());
    return Pages::dashboardView(context.readState());
}

RoutePage AdminHandlers::registerPage(RouteContext& context)
{
    const AuthStatus status = context.watchAuth().authStatus();
    if (status == AuthStatus::checking)
        return RoutePage::empty();
    if (status == AuthStatus::notAuthenticated)
        return Pages::registerView(context.readAuth());
    return Pages::dashboardView(context.readState());
}

RoutePage AdminHandlers::verification(RouteContext& context)
{
    if (context.watchAuth().authStatus() == AuthStatus::notAuthenticated)
        return Pages::verificationView(context.readAuth(),
                                       context.arguments().value(QStringLiteral("correoPersonal")).toString());
    return RoutePage::empty();
}
