#pragma once

#include "router/RouteHandler.h"

// Every path that matches no route.
class NoPageFoundHandlers {
public:
    static RoutePage noPageFound(RouteContext& context);
};
