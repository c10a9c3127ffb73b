#pragma once

#include "router/RouteHandler.h"

// Routes of a signed-in user's pages. Each records its pattern for the side menu's highlight,
// also when the status turns the user away, and shows the sign-in page to anybody not signed in.
// Being signed in is all they check: the role only decides what the side menu offers. While the
// stored session is still being checked they build nothing (the splash is shown instead).
class DashboardHandlers {
public:
    static RoutePage dashboard(RouteContext& context);
    static RoutePage icons(RouteContext& context);
    static RoutePage blank(RouteContext& context);
    static RoutePage usuarioSinRol(RouteContext& context);
    static RoutePage hostSeleccionado(RouteContext& context);
};
