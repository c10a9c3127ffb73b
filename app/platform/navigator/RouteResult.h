#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

// How a page enters (and later leaves) the page stack.
enum class RouteTransition {
    // Shown at once, removed at once.
    None,
    // Fades in over 250 ms on top of the page below; fades out over 250 ms when it is popped.
    Fade,
};

// What the route table answers for one path: the page to show and how it enters.
struct RouteResult {
    // Handed over to the navigator, which owns it from then on. nullptr shows an empty page.
    QWidget* page = nullptr;
    RouteTransition transition = RouteTransition::None;
};

// Turns a path (e.g. "/dashboard/host/42/owner/7") and the arguments handed to
// NavigationService into a page. Installed by the route table; runs on the UI thread.
using RouteResolver = std::function<RouteResult(const QString& path, const QVariantMap& arguments)>;
