/*
 * Fills one RouteHandlers value with the static handlers of the three groups.
 */
#include "ui/router/RouteHandlerGroups.h"

#include "ui/router/AdminHandlers.h"
#include "ui/router/DashboardHandlers.h"
#include "ui/router/NoPageFoundHandlers.h"

RouteHandlers RouteHandlerGroups::all()
{
    // Only the functions' addresses are stored here: no handler runs and no page is built until
    // one of them is called.
    RouteHandlers handlers;
    handlers.login = &AdminHandlers::login;
    handlers.registerHandler = &AdminHandlers::registerPage;
    handlers.verification = &AdminHandlers::verification;
    handlers.dashboard = &DashboardHandlers::dashboard;
    handlers.icons = &DashboardHandlers::icons;
    handlers.blank = &DashboardHandlers::blank;
    handlers.usuarioSinRol = &DashboardHandlers::usuarioSinRol;
    handlers.hostSeleccionado = &DashboardHandlers::hostSeleccionado;
    handlers.noPageFound = &NoPageFoundHandlers::noPageFound;
    return handlers;
}
