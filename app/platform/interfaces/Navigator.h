#pragma once

#include <QString>
#include <QVariantMap>

class QObject;

// What the application's one page stack can do. The widget navigator fulfils it; state objects
// reach it only through NavigationService, so they never hold a page or a widget.
class Navigator {
public:
    virtual ~Navigator() = default;
    // Shows `route` on top of the current pages (they stay below it).
    virtual void push(const QString& route, const QVariantMap& arguments) = 0;
    // Shows `route` in place of the current page; there is no way back to the replaced page.
    virtual void replace(const QString& route, const QVariantMap& arguments) = 0;
    // Removes the current page, back to the one below it.
    virtual void pop() = 0;
    // Shows `route` for a page that is finished (the workspace whose last tab closed): in place of
    // that page when it is the current one, so finished pages do not pile up below, one per visit;
    // otherwise on top, as push. `from` is the page or any widget on it. A navigator that does not
    // know its pages pushes.
    virtual void leave(const QString& route, const QObject* from)
    {
        Q_UNUSED(from);
        push(route, {});
    }
};
