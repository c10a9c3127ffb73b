#include "ui/router/RouteHost.h"

#include "platform/navigator/PageNavigator.h"
#include "providers/AuthProvider.h"

#include <QResizeEvent>

RouteHost::RouteHost(const Router::Route& route, RouteContext context, QWidget* parent)
    : QWidget(parent), m_route(route), m_context(std::move(context))
{
    run();
}

void RouteHost::run()
{
    // A route replaced or popped stays on screen while it fades out; following the status then
    // would build pages nobody is meant to see, which ask the backend for their data all the same.
    if (m_watching && hasLeftNavigator()) {
        disconnect(&m_context.watchAuth(), &AuthProvider::changed, this, &RouteHost::run);
        return;
    }
    const RoutePage chosen = m_route.handler ? m_route.handler(m_context) : RoutePage::empty();
    if (!m_watching && m_context.watchesAuth()) {
        m_watching = true;
        connect(&m_context.watchAuth(), &AuthProvider::changed, this, &RouteHost::run);
    }
    if (chosen.name == m_pageName && (m_page != nullptr) == !chosen.isEmpty())
        return;

    QWidget* old = m_page;
    m_pageName = chosen.name;
    m_page = chosen.build ? chosen.build() : nullptr;
    if (m_page) {
        m_page->setParent(this);
        m_page->setGeometry(rect());
        m_page->show();
    }
    if (old) {
        old->hide();
        // Deferred: the old page may be the one whose own slot led to this announcement.
        old->deleteLater();
    }
    updateGeometry();
}

bool RouteHost::hasLeftNavigator() const
{
    const auto* navigator = qobject_cast<const PageNavigator*>(parentWidget());
    if (!navigator)
        return false; // shown outside a navigator (tests): always current
    for (int i = 0; i < navigator->depth(); ++i) {
        if (navigator->pageAt(i) == this)
            return false;
    }
    return true;
}

QSize RouteHost::sizeHint() const
{
    return m_page ? m_page->sizeHint() : QWidget::sizeHint();
}

QSize RouteHost::minimumSizeHint() const
{
    return m_page ? m_page->minimumSizeHint() : QWidget::minimumSizeHint();
}

void RouteHost::resizeEvent(QResizeEvent* event)
{
    if (m_page)
        m_page->setGeometry(QRect(QPoint(0, 0), event->size()));
    QWidget::resizeEvent(event);
}
