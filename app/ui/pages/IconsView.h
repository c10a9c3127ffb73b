#pragma once

#include <QList>
#include <QWidget>

class AuthProvider;
class QLabel;
class QVBoxLayout;
class SessionManager;
class VisorHostView;
class WindowWidthWatcher;
class sshConexionProvider;

// The file page: one pane up to 700 px of window width, two side by side under "SFTP View"
// above it, with a margin of 50 px above 1300. Crossing 700 builds the panes anew; crossing
// 1300 only changes the spacing.
class IconsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int twoPaneWidth = 700;
    static constexpr int wideWidth = 1300;
    static constexpr int wideMargin = 50;
    static constexpr int paneGap = 20;

    IconsView(SessionManager& sessions, sshConexionProvider& catalogue, AuthProvider& auth, QWidget* parent = nullptr);

    const QList<VisorHostView*>& panes() const { return m_panes; }
    int pageMargin() const;

private:
    void followWidth(int width);
    void build(bool twoPanes);

    SessionManager& m_sessions;
    sshConexionProvider& m_catalogue;
    AuthProvider& m_auth;
    WindowWidthWatcher* m_width;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    QList<VisorHostView*> m_panes;
    bool m_twoPanes = false;
    bool m_built = false;
};
