#include "ui/router/Pages.h"

#include "providers/AppState.h"
#include "ui/pages/BlankView.h"
#include "ui/pages/DashboardView.h"
#include "ui/pages/HostPersonalView.h"
#include "ui/pages/IconsView.h"
#include "ui/pages/LoginView.h"
#include "ui/pages/NoPageFoundView.h"
#include "ui/pages/RegisterView.h"
#include "ui/pages/UsuarioSinRoleView.h"
#include "ui/pages/VerificationView.h"

RoutePage Pages::loginView(AuthProvider& auth)
{
    return {QStringLiteral("LoginView"), [&auth] { return static_cast<QWidget*>(new LoginView(auth)); }};
}

RoutePage Pages::registerView(AuthProvider& auth)
{
    return {QStringLiteral("RegisterView"), [&auth] { return static_cast<QWidget*>(new RegisterView(auth)); }};
}

RoutePage Pages::verificationView(AuthProvider& auth, const QString& correoPersonal)
{
    return {QStringLiteral("VerificationView"),
            [&auth, correoPersonal] { return static_cast<QWidget*>(new VerificationView(auth, correoPersonal)); }};
}

RoutePage Pages::dashboardView(AppState& state)
{
    return {QStringLiteral("DashboardView"), [&state] {
                return static_cast<QWidget*>(
                    new DashboardView(state.sessionManager(), state.conexionProvider(), state.authProvider()));
            }};
}

RoutePage Pages::iconsView(AppState& state)
{
    return {QStringLiteral("IconsView"), [&state] {
                return static_cast<QWidget*>(
                    new IconsView(state.sessionManager(), state.conexionProvider(), state.authProvider()));
            }};
}

RoutePage Pages::blankView()
{
    return {QStringLiteral("BlankView"), [] { return static_cast<QWidget*>(new BlankView); }};
}

RoutePage Pages::usuarioSinRoleView(AppState& state)
{
    return {QStringLiteral("UsuarioSinRoleView"), [&state] {
                return static_cast<QWidget*>(
                    new UsuarioSinRoleView(state.usuariosSistemaProvider(), state.authProvider()));
            }};
}

RoutePage Pages::hostPersonalView(AppState& state, const QString& hostid, const QString& ownerid)
{
    // The host is part of the name: another host is another page.
    return {QStringLiteral("HostPersonalView/") + hostid + QLatin1Char('/') + ownerid, [&state, hostid, ownerid] {
                return static_cast<QWidget*>(
                    new HostPersonalView(state.sessionManager(), state.conexionProvider(), hostid, ownerid));
            }};
}

RoutePage Pages::noPageFoundView()
{
    return {QStringLiteral("NoPageFoundView"), [] { return static_cast<QWidget*>(new NoPageFoundView); }};
}
