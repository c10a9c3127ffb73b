#include "router/RouteContext.h"

RouteContext::RouteContext(AuthProvider& auth, SideMenuProvider& sideMenu, RouteParams params, QVariantMap arguments)
    : m_auth(auth), m_sideMenu(sideMenu), m_params(std::move(params)), m_arguments(std::move(arguments))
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
    return m_auth;
}
