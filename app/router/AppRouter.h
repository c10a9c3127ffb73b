#pragma once

#include "router/RouteHandlers.h"
#include "router/Router.h"

// The route table of the application and the one router of the process.
class AppRouter {
public:
    static Router& router();

    // Defines every route in its order, with its transition, and the fallback. Called once at
    // start-up; calling it again replaces the table (tests do).
    static void configureRoutes(const RouteHandlers& handlers);

    static inline const QString rootRoute = QStringLiteral("/");
    static inline const QString loginRoute = QStringLiteral("/auth/login");
    static inline const QString registerRoute = QStringLiteral("/auth/register");
    static inline const QString verificationRoute = QStringLiteral("/auth/verification");
    static inline const QString dashboardRoute = QStringLiteral("/dashboard");
    static inline const QString iconsRoute = QStringLiteral("/dashboard/icons");
    static inline const QString blankRoute = QStringLiteral("/dashboard/blank");
    static inline const QString usuarioSinRolRoute = QStringLiteral("/dashboard/usuarios/sinroles");
    static inline const QString hostSeleccionadoRoute = QStringLiteral("/dashboard/host/:hostid/owner/:ownerid");
};
