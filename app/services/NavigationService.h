#pragma once

#include <QString>
#include <QVariantMap>

class Navigator;
class QObject;

// Moves between routes of the one navigator without holding a page context. The root installs
// its navigator once (`setNavigatorKey`); until then, and in tests without a window, a call goes
// to whatever navigator was installed last (a test installs a recording one) or is dropped.
class NavigationService {
public:
    static void setNavigatorKey(Navigator* navigator);
    static Navigator* navigatorKey();

    static void navigateTo(const QString& route);
    // As navigateTo, for a page that is finished: the page `from` is on goes when it is the
    // current one (see Navigator::leave).
    static void leaveTo(const QString& route, const QObject* from);
    static void replaceTo(const QString& route);
    // Replaces the current route by "/auth/verification", handing the page `arguments`.
    static void verificationReplaceTo(const QVariantMap& arguments);
    static void pop();
};
