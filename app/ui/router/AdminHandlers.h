#pragma once

#include "router/RouteHandler.h"

// Routes of the sign-in, registration and verification pages: shown only while nobody is
// signed in. While the stored session is still being checked they build nothing.
class AdminHandlers {
public:
    static RoutePage login(RouteContext& context);
    static RoutePage registerPage(RouteContext& context); // "register" is a C++ keyword
    static RoutePage verification(RouteContext& context);
};
