#include "ui/layouts/dashboard/DashboardLayout.h"

#include "ui/layouts/dashboard/DrawerPanel.h"
#include "ui/layouts/dashboard/FrameKey.h"
#include "ui/layouts/dashboard/Navbar.h"
#include "ui/layouts/dashboard/Sidebar.h"
#include "ui/theme/Breakpoints.h"
#include "ui/theme/WindowWidthWatcher.h"

#include <QBoxLayout>
#include <QResizeEvent>

DashboardLayout::DashboardLayout(QWidget* page, FrameKey& frameKey, AuthProvider& auth, SideMenuProvider& sideMenu,
                                 const SessionManager* sessions, QWidget* parent)
    : QWidget(parent), m_frameKey(frameKey), m_page(page)
{
    setObjectName(QStringLiteral("DashboardLayout"));
    m_frameKey.attach(this);

    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);

    m_sidebar = new Sidebar(frameKey, auth, sideMenu, sessions, this);

    // The page column: the top bar (narrow windows only) over the page.
    m_pageFrame = new QWidget(this);
    m_pageFrame->setObjectName(QStringLiteral("dashboardPageFrame"));
    auto* column = new QVBoxLayout(m_pageFrame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_navbar = new Navbar(m_pageFrame);
    column->addWidget(m_navbar);
    if (m_page) {
        column->addWidget(m_page, 1);
        m_page->show();
    }
    m_navbar->raise();
    m_row->addWidget(m_pageFrame, 1);

    m_drawer = new DrawerPanel(this);
    connect(m_navbar, &Navbar::menuRequested, this, &DashboardLayout::openDrawer);

    m_watcher = new WindowWidthWatcher(this);
    connect(m_watcher, &WindowWidthWatcher::windowWidthChanged, this, &DashboardLayout::follow);
    follow(m_watcher->windowWidth());
}

void DashboardLayout::follow(int windowWidth)
{
    const bool narrow = windowWidth < Breakpoints::narrowWidth;
    // m_placed lets the first call through: m_narrow starts false, so a first width of 900 would
    // otherwise look like no change. Later, 900 to 800 returns here.
    if (m_placed && narrow == m_narrow)
        return;
    m_placed = true;
    m_narrow = narrow;
    if (narrow) {
        m_row->removeWidget(m_sidebar);
        m_drawer->setDrawer(m_sidebar);
        m_navbar->show();
    } else {
        // The slide is ended before the sidebar leaves the panel, otherwise the animation would go
        // on moving it inside the row.
        m_drawer->close();
        m_drawer->finishAnimation();
        m_drawer->setDrawer(nullptr);
        m_sidebar->setParent(this);
        m_row->insertWidget(0, m_sidebar);
        // The panel pins the sidebar to its own height; both limits are lifted so that the row can
        // stretch it again.
        m_sidebar->setMinimumHeight(0);
        m_sidebar->setMaximumHeight(QWIDGETSIZE_MAX);
        m_sidebar->show();
        m_navbar->hide();
    }
}

void DashboardLayout::openDrawer()
{
    if (m_narrow)
        m_drawer->open();
}

void DashboardLayout::closeDrawer()
{
    m_drawer->close();
}

bool DashboardLayout::isDrawerOpen() const
{
    return m_narrow && m_drawer->isOpen();
}

void DashboardLayout::resizeEvent(QResizeEvent* event)
{
    // A hidden panel needs no update, since open() takes the frame's current rectangle.
    if (m_drawer->isVisible())
        m_drawer->setGeometry(QRect(QPoint(0, 0), event->size()));
    QWidget::resizeEvent(event);
}
