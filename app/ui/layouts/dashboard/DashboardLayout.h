#pragma once

#include <QPointer>
#include <QWidget>

class AuthProvider;
class DrawerPanel;
class FrameKey;
class Navbar;
class QBoxLayout;
class SessionManager;
class SideMenuProvider;
class Sidebar;
class WindowWidthWatcher;

// The frame of a signed-in user's pages. From 700 px of window width up the side menu sits
// permanently at the left of the page; below that a top bar carries a menu button and the side
// menu becomes a drawer over the page. The page is moved, never rebuilt, when the width crosses
// the edge.
class DashboardLayout : public QWidget {
    Q_OBJECT
public:
    // `sessions` goes to the side menu, whose sign-out asks first while terminal sessions are live.
    DashboardLayout(QWidget* page, FrameKey& frameKey, AuthProvider& auth, SideMenuProvider& sideMenu,
                    const SessionManager* sessions = nullptr, QWidget* parent = nullptr);

    // True below 700 px of window width: top bar and drawer.
    bool isNarrow() const { return m_narrow; }
    void openDrawer();
    void closeDrawer();
    bool isDrawerOpen() const;

    Sidebar* sidebar() const { return m_sidebar; }
    Navbar* navbar() const { return m_navbar; }
    DrawerPanel* drawerPanel() const { return m_drawer; }
    QWidget* pageFrame() const { return m_pageFrame; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow(int windowWidth);

    FrameKey& m_frameKey;
    QPointer<QWidget> m_page;
    Sidebar* m_sidebar;
    Navbar* m_navbar;
    QWidget* m_pageFrame;
    DrawerPanel* m_drawer;
    QBoxLayout* m_row;
    WindowWidthWatcher* m_watcher;
    bool m_narrow = false;
    bool m_placed = false;
};
