#pragma once

#include <QString>

// Where the account stands. Only equality is ever tested, never the order of the values.
enum class AuthStatus { checking, authenticated, notAuthenticated };

// "AuthStatus.<name>", the form diagnostics and tests print.
inline QString authStatusText(AuthStatus status)
{
    switch (status) {
    case AuthStatus::checking:
        return QStringLiteral("AuthStatus.checking");
    case AuthStatus::authenticated:
        return QStringLiteral("AuthStatus.authenticated");
    case AuthStatus::notAuthenticated:
        return QStringLiteral("AuthStatus.notAuthenticated");
    }
    return {};
}
