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

RouteResolver RouteResolverBridge::resolver(AppState& state)
{
    return [&state](const QString& path, const QVariantMap& arguments) {
        const Router::Match match = AppRouter::router().match(path);
        RouteResult result;
        result.page = new RouteHost(match.route, RouteContext(state, match.params, arguments));
        result.transition = toNavigatorTransition(match.route.transition);
        return result;
    };
}
