#pragma once

#include "models/Conexiones.h"

#include <QList>
#include <QScrollArea>

class AuthProvider;
class QBoxLayout;
class CenteredFlowLayout;
class CustomIconButton;
class HostCard;
class SessionManager;
class WhiteCard;
class WindowWidthWatcher;
class sshConexionProvider;

// The hosts page: the signed-in user's saved hosts as cards in centred, wrapping rows, with the
// button that opens the host editor. It keeps no data of its own: it draws the catalogue and is
// redrawn whenever the catalogue or the authentication state announces. Being shown to a
// signed-in user asks the catalogue to load that user's hosts, once per user.
class DashboardView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int cardGap = 10;
    // Windows wider than this get a margin of `wideMargin` on every side of the page.
    static constexpr int wideWindowWidth = 1300;
    static constexpr int wideMargin = 50;

    // A card's double click opens its host through `sessions`: the workspace replaces this page.
    DashboardView(SessionManager& sessions, sshConexionProvider& catalogue, AuthProvider& auth,
                  QWidget* parent = nullptr);

    CustomIconButton* newHostButton() const { return m_newHost; }
    CustomIconButton* importButton() const { return m_import; }
    const QList<HostCard*>& cards() const { return m_cards; }
    WhiteCard* card() const { return m_card; }
    // The margin kept around the page for the current window width.
    int pageMargin() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();
    void loadHosts();
    void followWindowWidth();

    SessionManager& m_sessions;
    sshConexionProvider& m_catalogue;
    AuthProvider& m_auth;
    QWidget* m_page;
    WhiteCard* m_card;
    CustomIconButton* m_newHost;
    // Opens the ~/.ssh/config import.
    CustomIconButton* m_import;
    QBoxLayout* m_buttonRow;
    QWidget* m_cardArea;
    CenteredFlowLayout* m_flow;
    QList<HostCard*> m_cards;
    WindowWidthWatcher* m_width;
    // The user whose hosts this page asked for; empty until then.
    QString m_loadedFor;
};
