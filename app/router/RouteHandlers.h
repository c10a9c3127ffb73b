#pragma once

#include "router/RouteHandler.h"

// Every handler the route table needs. The handlers build pages, so they live with the widgets
// (ui/router) and are handed in here; this layer only knows which path goes to which handler.
struct RouteHandlers {
    // Authentication pages.
    RouteHandler login;
    RouteHandler registerHandler; // "register" is a C++ keyword
    RouteHandler verification;
    // Pages of a signed-in user.
    RouteHandler dashboard;
    RouteHandler icons;
    RouteHandler blank;
    RouteHandler usuarioSinRol;
    RouteHandler hostSeleccionado;
    // Paths that match no route.
    RouteHandler noPageFound;
};
