#include "ui/layouts/auth/AuthLayout.h"

#include "ui/layouts/auth/AuthDesktopBody.h"
#include "ui/layouts/auth/AuthMobileBody.h"
#include "ui/theme/Breakpoints.h"
#include "ui/theme/WindowWidthWatcher.h"

#include <QScrollArea>
#include <QVBoxLayout>

AuthLayout::AuthLayout(QWidget* page, QWidget* parent) : QWidget(parent), m_page(page)
{
    setObjectName(QStringLiteral("AuthLayout"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // A vertical list: its scrollbar is in view whenever there is something to scroll, and the
    // bodies follow the window's width, so nothing scrolls sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(m_scroll);

    m_watcher = new WindowWidthWatcher(this);
    connect(m_watcher, &WindowWidthWatcher::windowWidthChanged, this, &AuthLayout::follow);
    follow(m_watcher->windowWidth());
}

AuthLayout::Body AuthLayout::bodyFor(int windowWidth)
{
    if (windowWidth > Breakpoints::wideWidth)
        return Body::desktopWide;
    if (windowWidth > Breakpoints::narrowWidth)
        return Body::desktop;
    return Body::mobile;
}

QWidget* AuthLayout::bodyWidget() const
{
    return m_scroll->widget();
}

void AuthLayout::follow(int windowWidth)
{
    const Body wanted = bodyFor(windowWidth);
    if (m_built && wanted == m_body)
        return;
    m_body = wanted;
    m_built = true;
    if (!m_page)
        return;

    // The new body adopts the page first, so the old one can go without taking the page along.
    QWidget* body = nullptr;
    if (wanted == Body::mobile)
        body = new AuthMobileBody(m_page);
    else
        body = new AuthDesktopBody(m_page, wanted == Body::desktopWide);
    if (QWidget* old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(body);
}
