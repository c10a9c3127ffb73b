#include "ui/router/Pages.h"

#include "providers/AppState.h"
#include "ui/pages/BlankView.h"
#include "ui/pages/DashboardView.h"
#include "ui/pages/HostPersonalView.h"
#include "ui/pages/IconsView.h"
#include "ui/pages/LoginView.h"
#include "ui/pages/NoPageFoundView.h"
#include "ui/pages/PlaceholderView.h"
#include "ui/pages/RegisterView.h"
#include "ui/pages/UsuarioSinRoleView.h"
#include "ui/pages/VerificationView.h"

namespace {

// Stands for a screen that needs the shared state when no application root exists.
RoutePage placeholder(const QString& name)
{
    return {name, [name] { return static_cast<QWidget*>(new PlaceholderView(name)); }};
}

} // namespace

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

RoutePage Pages::dashboardView()
{
    // The hosts page draws the shared catalogue; without an application root (route tests) the
    // stand-in page takes its place.
    AppState* state = AppState::current();
    if (!state)
        return placeholder(QStringLiteral("DashboardView"));
    return {QStringLiteral("DashboardView"), [state] {
                return static_cast<QWidget*>(new DashboardView(state->conexionProvider(), state->authProvider()));
            }};
}

RoutePage Pages::iconsView()
{
    // Without an application root (route tests) the stand-in page takes its place.
    AppState* state = AppState::current();
    if (!state)
        return placeholder(QStringLiteral("IconsView"));
    return {QStringLiteral("IconsView"),
            [state] { return static_cast<QWidget*>(new IconsView(state->conexionProvider(), state->authProvider())); }};
}

RoutePage Pages::blankView()
{
    return {QStringLiteral("BlankView"), [] { return static_cast<QWidget*>(new BlankView); }};
}

RoutePage Pages::usuarioSinRoleView()
{
    // Without an application root (route tests) the stand-in page takes its place.
    AppState* state = AppState::current();
    if (!state)
        return placeholder(QStringLiteral("UsuarioSinRoleView"));
    return {QStringLiteral("UsuarioSinRoleView"), [state] {
                return static_cast<QWidget*>(
                    new UsuarioSinRoleView(state->usuariosSistemaProvider(), state->authProvider()));
            }};
}

RoutePage Pages::hostPersonalView(const QString& hostid, const QString& ownerid)
{
    // The host is part of the name: another host is another page. Without an application root
    // (route tests) the stand-in page takes its place.
    AppState* state = AppState::current();
    RoutePage page = placeholder(QStringLiteral("HostPersonalView"));
    if (state) {
        page.build = [state, hostid, ownerid] {
            return static_cast<QWidget*>(new HostPersonalView(state->conexionProvider(), hostid, ownerid));
        };
    }
    page.name += QLatin1Char('/') + hostid + QLatin1Char('/') + ownerid;
    return page;
}

RoutePage Pages::noPageFoundView()
{
    return {QStringLiteral("NoPageFoundView"), [] { return static_cast<QWidget*>(new NoPageFoundView); }};
}
