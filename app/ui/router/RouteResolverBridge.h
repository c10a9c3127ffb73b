#pragma once

#include "platform/navigator/RouteResult.h"

class AppState;

// Plugs the route table into the page navigator: every path the navigator opens is matched by
// AppRouter's router and becomes a RouteHost running that route's handler.
class RouteResolverBridge {
public:
    static RouteResolver resolver(AppState& state);
};
