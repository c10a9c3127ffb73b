#pragma once

#include "router/RouteHandlers.h"

// The handler groups gathered for AppRouter::configureRoutes.
class RouteHandlerGroups {
public:
    static RouteHandlers all();
};
