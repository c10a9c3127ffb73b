#pragma once

#include "router/RouteContext.h"
#include "router/Router.h"

#include <QPointer>
#include <QWidget>

// The navigator's entry for one route: it runs the route's handler and shows the page the handler
// names. A handler that watched the authentication state runs again on each of its announcements;
// the page is rebuilt only when the handler names another page, so a page that stays (a form
// half typed, a countdown) keeps its state across announcements that do not concern it. Once the
// navigator has taken the route off its stack (it may still be fading out), it follows nothing.
class RouteHost : public QWidget {
    Q_OBJECT
public:
    RouteHost(const Router::Route& route, RouteContext context, QWidget* parent = nullptr);

    // The page the handler chose, or nullptr for the empty page.
    QWidget* page() const { return m_page; }
    QString pageName() const { return m_pageName; }
    const QString& pattern() const { return m_route.pattern; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void run();
    // The navigator that held this route has replaced or popped it.
    bool hasLeftNavigator() const;

    Router::Route m_route;
    RouteContext m_context;
    QPointer<QWidget> m_page;
    QString m_pageName;
    bool m_watching = false;
};
