#pragma once

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QStackedWidget;
class QTabBar;
class TerminalViewPage;
class WhiteCard;
class SessionManager;
class WindowWidthWatcher;
class sshConexionProvider;

// The terminal workspace: one tab per open host of the session manager (its own list, so tabs
// outlive the page) and, under the tabs, the selected host's terminal page. Pages are made for the
// opened host and for each tab as it becomes selected, and stay alive while hidden so their
// connections go on. The page follows the session manager: a host that leaves the open hosts (its
// session ended or failed) loses its tab and its page, and the selection is kept in step.
class HostPersonalView : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideWindowWidth = 1300;
    static constexpr int wideMargin = 50;
    static constexpr int closeIconGap = 8;
    static constexpr int closeIconSize = 10;

    HostPersonalView(SessionManager& sessions, sshConexionProvider& catalogue, const QString& hostId,
                     const QString& ownerId, QWidget* parent = nullptr);
    ~HostPersonalView() override;

    QString hostId() const { return m_hostId; }
    QString ownerId() const { return m_ownerId; }
    // The tabs: the session manager's open hosts themselves.
    const QStringList& tabs() const;
    int selectedIndex() const { return m_selected; }
    QString selectedId() const;
    // The page of a tab, or nullptr when it has none yet.
    TerminalViewPage* view(const QString& id) const;
    QTabBar* tabBar() const { return m_tabBar; }
    // The close icon of the tab of `id`, or nullptr.
    QWidget* closeButton(const QString& id) const;
    int pageMargin() const;

    // Makes the tab page of `id` unless it has one; the page starts its session's connection.
    void createHostView(const QString& id);
    // Closes the tab of `id`: the host leaves the open hosts and its session closes.
    void _closeTab(const QString& id);
    // Selects a tab as a click on it does.
    void selectTab(int index);

private:
    void _handleTabSelection(int index);
    void followSessions();
    void rebuildTabs();
    void showSelected();
    void followWindowWidth();

    SessionManager& m_sessions;
    sshConexionProvider& m_catalogue;
    QString m_hostId;
    QString m_ownerId;
    QMap<QString, QPointer<TerminalViewPage>> m_views;
    // What the tab bar shows right now; compared with the open hosts to notice changes made elsewhere.
    QStringList m_shownTabs;
    int m_selected = 0;
    bool m_rebuilding = false;
    bool m_closing = false;

    QWidget* m_page;
    WhiteCard* m_card;
    QTabBar* m_tabBar;
    QStackedWidget* m_stack;
    QWidget* m_empty;
    WindowWidthWatcher* m_width;
};
