#pragma once

#include "router/RouteParams.h"

#include <QVariantMap>

class AppState;
class AuthProvider;
class SideMenuProvider;

// What a route handler gets: the path parameters, the arguments handed with the navigation, and
// the application root whose shared state objects it may read and hand to the page it builds. Reading AuthProvider
// through watchAuth() makes the route run its handler again on every announcement of that object, so the page follows
// the status.
class RouteContext {
public:
    RouteContext(AppState& state, RouteParams params, QVariantMap arguments);

    const RouteParams& params() const { return m_params; }
    const QVariantMap& arguments() const { return m_arguments; }
    // First value of a parameter, or an empty text.
    QString param(const QString& name) const;

    AuthProvider& watchAuth();
    // For handing to the page the handler builds; does not make the handler run again.
    AuthProvider& readAuth();
    // Read without watching: its announcements do not run the handler again.
    SideMenuProvider& readSideMenu();
    // The shared objects, for the page the handler builds; reading them runs nothing again.
    AppState& readState() { return m_state; }

    bool watchesAuth() const { return m_watchesAuth; }

private:
    AppState& m_state;
    RouteParams m_params;
    QVariantMap m_arguments;
    bool m_watchesAuth = false;
};
