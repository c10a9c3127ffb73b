/*
 * Leads to the not-found page without reading the route context.
 */
#include "ui/router/NoPageFoundHandlers.h"

#include "ui/router/Pages.h"

RoutePage NoPageFoundHandlers::noPageFound(RouteContext&)
{
    return Pages::noPageFoundView();
}
