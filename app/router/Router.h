#pragma once

#include "router/RouteHandler.h"
#include "router/RouteParams.h"
#include "router/TransitionType.h"

#include <QString>
#include <QStringList>

#include <vector>

// Path patterns with ":name" segments, matched in the order they were defined, plus one handler
// for every path that matches none. A query ("?a=1") is ignored: only ":name" segments give parameters.
class Router {
public:
    struct Route {
        QString pattern;
        RouteHandler handler;
        TransitionType transition = TransitionType::native;
    };
    struct Match {
        Route route;
        RouteParams params;
        bool found = false; // false: the not-found route was chosen
    };

    void define(const QString& pattern, RouteHandler handler, TransitionType transition);
    void setNotFoundHandler(RouteHandler handler, TransitionType transition = TransitionType::native);
    void clear();

    Match match(const QString& path) const;
    QStringList patterns() const;
    const std::vector<Route>& routes() const { return m_routes; }

private:
    std::vector<Route> m_routes;
    Route m_notFound;
};
