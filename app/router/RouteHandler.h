#pragma once

#include "router/RoutePage.h"

#include <functional>

class RouteContext;

// Decides the page of a route from the context; may run again when what it watches announces.
using RouteHandler = std::function<RoutePage(RouteContext&)>;
