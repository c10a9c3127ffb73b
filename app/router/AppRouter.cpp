/*
 * Fills the process-wide router from a set of handlers, pairing each path pattern with its handler
 * and transition.
 */
#include "router/AppRouter.h"

Router& AppRouter::router()
{
    // Created on first use and shared by every caller afterwards.
    static Router theRouter;
    return theRouter;
}

void AppRouter::configureRoutes(const RouteHandlers& handlers)
{
    Router& r = router();
    // Definitions are appended and matching takes the first fit, so without this a second call
    // would leave the old handlers in front.
    r.clear();
    // Authentication pages appear at once; dashboard pages fade.
    r.define(rootRoute, handlers.login, TransitionType::none);
    r.define(loginRoute, handlers.login, TransitionType::none);
    r.define(registerRoute, handlers.registerHandler, TransitionType::none);
    r.define(verificationRoute, handlers.verification, TransitionType::none);

    r.define(dashboardRoute, handlers.dashboard, TransitionType::fadeIn);
    r.define(iconsRoute, handlers.icons, TransitionType::fadeIn);
    r.define(blankRoute, handlers.blank, TransitionType::fadeIn);
    r.define(usuarioSinRolRoute, handlers.usuarioSinRol, TransitionType::fadeIn);
    r.define(hostSeleccionadoRoute, handlers.hostSeleccionado, TransitionType::fadeIn);

    r.setNotFoundHandler(handlers.noPageFound, TransitionType::native);
}
