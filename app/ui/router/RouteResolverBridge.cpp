/*
 * Turns a path into a RouteHost plus an entry transition, both taken from one route match; the
 * host's constructor runs the handler, so its page is already chosen when the result goes back.
 */
#include "ui/router/RouteResolverBridge.h"

#include "router/AppRouter.h"
#include "ui/router/RouteHost.h"

namespace {

RouteTransition toNavigatorTransition(TransitionType type)
{
    switch (type) {
    case TransitionType::none:
        return RouteTransition::None;
    case TransitionType::fadeIn:
    case TransitionType::native: // the navigator's own default entrance is its fade
        return RouteTransition::Fade;
    }
    return RouteTransition::None;
}

} // namespace

RouteResolver RouteResolverBridge::resolver(AuthProvider& auth, SideMenuProvider& sideMenu)
{
    // Both providers are captured by reference and must outlive each copy of the returned
    // function.
    return [&auth, &sideMenu](const QString& path, const QVariantMap& arguments) {
        const Router::Match match = AppRouter::router().match(path);
        RouteResult result;
        result.page = new RouteHost(match.route, RouteContext(auth, sideMenu, match.params, arguments));
        result.transition = toNavigatorTransition(match.route.transition);
        return result;
    };
}
