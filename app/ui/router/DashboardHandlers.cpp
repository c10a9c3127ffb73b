#include "ui/router/DashboardHandlers.h"

#include "providers/AuthProvider.h"
#include "providers/SideMenuProvider.h"
#include "router/AppRouter.h"
#include "router/RouteContext.h"
#include "ui/router/Pages.h"

namespace {

// `page` is built lazily by the caller's RoutePage, so choosing the sign-in page costs nothing.
RoutePage signedInOnly(RouteContext& context, const QString& pattern, RoutePage page)
{
    const AuthStatus status = context.watchAuth().authStatus();
    context.readSideMenu().setCurrentPageUrl(pattern);
    // Nobody sees a page while the stored session is being checked (the splash covers the
    // navigator); the handler runs again once the answer is in.
    if (status == AuthStatus::checking)
        return RoutePage::empty();
    if (status != AuthStatus::authenticated)
        return Pages::loginView(context.readAuth());
    return page;
}

} // namespace

RoutePage DashboardHandlers::dashboard(RouteContext& context)
{
    return signedInOnly(context, AppRouter::dashboardRoute, Pages::dashboardView(context.readState()));
}

RoutePage DashboardHandlers::icons(RouteContext& context)
{
    return signedInOnly(context, AppRouter::iconsRoute, Pages::iconsView(context.readState()));
}

RoutePage DashboardHandlers::blank(RouteContext& context)
{
    return signedInOnly(context, AppRouter::blankRoute, Pages::blankView());
}

RoutePage DashboardHandlers::usuarioSinRol(RouteContext& context)
{
    return signedInOnly(context, AppRouter::usuarioSinRolRoute, Pages::usuarioSinRoleView(context.readState()));
}

RoutePage DashboardHandlers::hostSeleccionado(RouteContext& context)
{
    // The pattern, not the concrete path: the menu knows routes, not hosts.
    return signedInOnly(context, AppRouter::hostSeleccionadoRoute,
                        Pages::hostPersonalView(context.readState(), context.param(QStringLiteral("hostid")),
                                                context.param(QStringLiteral("ownerid"))));
}
