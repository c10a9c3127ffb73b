#pragma once

#include "router/RoutePage.h"

class AppState;
class AuthProvider;

// The page each route shows once its status allows it, built on the application root's shared
// objects. One function per page, so a feature that brings its screen changes exactly one place.
class Pages {
public:
    static RoutePage loginView(AuthProvider& auth);
    static RoutePage registerView(AuthProvider& auth);
    static RoutePage verificationView(AuthProvider& auth, const QString& correoPersonal);
    static RoutePage dashboardView(AppState& state);
    static RoutePage iconsView(AppState& state);
    static RoutePage blankView();
    static RoutePage usuarioSinRoleView(AppState& state);
    static RoutePage hostPersonalView(AppState& state, const QString& hostid, const QString& ownerid);
    static RoutePage noPageFoundView();
};
