#pragma once

#include "router/RouteParams.h"

#include <QVariantMap>

class AuthProvider;
class SideMenuProvider;

// What a route handler gets: the path parameters, the arguments handed with the navigation, and
// the shared state objects it may read. Reading AuthProvider through watchAuth() makes the route
// run its handler again on every announcement of that object, so the page follows the status.
class RouteContext {
public:
    RouteContext(AuthProvider& auth, SideMenuProvider& sideMenu, RouteParams params, QVariantMap arguments);

    const RouteParams& params() const { return m_params; }
    const QVariantMap& arguments() const { return m_arguments; }
    // First value of a parameter, or an empty text.
    QString param(const QString& name) const;

    AuthProvider& watchAuth();
    // For handing to the page the handler builds; does not make the handler run again.
    AuthProvider& readAuth() { return m_auth; }
    // Read without watching: its announcements do not run the handler again.
    SideMenuProvider& readSideMenu() { return m_sideMenu; }

    bool watchesAuth() const { return m_watchesAuth; }

private:
    AuthProvider& m_auth;
    SideMenuProvider& m_sideMenu;
    RouteParams m_params;
    QVariantMap m_arguments;
    bool m_watchesAuth = false;
};
