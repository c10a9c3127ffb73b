#pragma once

#include "router/RoutePage.h"

class AuthProvider;

// The page each route shows once its status allows it. One function per page, so a feature
// that brings its screen changes exactly one place.
class Pages {
public:
    static RoutePage loginView(AuthProvider& auth);
    static RoutePage registerView(AuthProvider& auth);
    static RoutePage verificationView(AuthProvider& auth, const QString& correoPersonal);
    static RoutePage dashboardView();
    static RoutePage iconsView();
    static RoutePage blankView();
    static RoutePage usuarioSinRoleView();
    static RoutePage hostPersonalView(const QString& hostid, const QString& ownerid);
    static RoutePage noPageFoundView();
};
