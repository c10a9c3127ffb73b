#pragma once

#include <QPointer>
#include <QWidget>

class AuthProvider;
class FrameKey;
class QVBoxLayout;
class SessionManager;
class SideMenuProvider;

// The side menu of a signed-in user: the logo, the pages the user's role may open (the open one
// highlighted), who is signed in, and the sign-out entry (which asks first while terminal sessions
// are live). It watches the authentication state and the recorded page, and rebuilds its entries
// when either announces.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    // The standard width of a side drawer.
    static constexpr int drawerWidth = 304;

    // `sessions`: whose live terminal sessions the sign-out question counts (none without).
    Sidebar(FrameKey& frameKey, AuthProvider& auth, SideMenuProvider& sideMenu,
            const SessionManager* sessions = nullptr, QWidget* parent = nullptr);

    // Replaces the current page by `route`; on a narrow window the drawer then closes.
    void navigateTo(const QString& route);

    // The role as the menu shows it: "Developer", "Usuario", or "null" for any other role.
    static QString roleLabel(const QString& rol);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // "Cerrar sesión": signs out at once, or first asks when terminal sessions would be closed.
    void signOut();
    // Rebuilds the entries below the logo.
    void buildMenuItems();
    QWidget* userRow(QWidget* parent) const;

    FrameKey& m_frameKey;
    AuthProvider& m_auth;
    const SessionManager* m_sessions;
    SideMenuProvider& m_sideMenu;
    QVBoxLayout* m_entries;
    QPointer<QWidget> m_entriesBox;
    QPointer<QWidget> m_signOutQuestion;
};
