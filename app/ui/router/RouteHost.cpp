#include "ui/router/RouteHost.h"

#include "providers/AuthProvider.h"

#include <QResizeEvent>

RouteHost::RouteHost(const Router::Route& route, RouteContext context, QWidget* parent)
    : QWidget(parent), m_route(route), m_context(std::move(context))
{
    run();
}

void RouteHost::run()
{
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
