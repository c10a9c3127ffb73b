#include "router/RouteContext.h"

#include "providers/AppState.h"

RouteContext::RouteContext(AppState& state, RouteParams params, QVariantMap arguments)
    : m_state(state), m_params(std::move(params)), m_arguments(std::move(arguments))
{
}

QString RouteContext::param(const QString& name) const
{
    const QStringList values = m_params.value(name);
    return values.isEmpty() ? QString() : values.first();
}

AuthProvider& RouteContext::watchAuth()
{
    m_watchesAuth = true;
    return m_state.authProvider();
}

AuthProvider& RouteContext::readAuth()
{
    return m_state.authProvider();
}

SideMenuProvider& RouteContext::readSideMenu()
{
    return m_state.sideMenuProvider();
}
