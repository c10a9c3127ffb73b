#pragma once

#include "models/Conexiones.h"
#include "ui/theme/AppColors.h"

#include <QFrame>
#include <QPointer>

#include <functional>

class QLabel;
class QMenu;
class QToolButton;

// The card of one saved host: its icon in the accent blue, name and address, and buttons to edit
// and delete it. The page that shows the card decides what opening it means (the hosts page
// opens a terminal tab, the file page browses the host) and what its buttons open
// (HostCardActions); a double click anywhere on the card opens it, a single click does nothing. The card shows nothing
// else of the record: never the user name, the port or the password.
class HostCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int cardWidth = 350;
    static constexpr int radius = 4;
    static constexpr int iconSize = 60;

    HostCard(const Conexiones& host, std::function<void()> onOpen, QWidget* parent = nullptr);

    const Conexiones& host() const { return m_host; }
    bool isHovered() const { return m_hovered; }
    QColor backgroundColor() const;

    QToolButton* editButton() const { return m_editButton; }
    QToolButton* deleteButton() const { return m_deleteButton; }
    // Gives the card a menu on the right button (or the menu key) with "Configurar clave SSH",
    // when the host signs in with its password and not with a key yet. The hosts page offers it;
    // the pickers of the file page do not. The card's own look stays as it is.
    void offerKeySetup();
    bool offersKeySetup() const { return m_offersKeySetup; }
    // The open menu, or null.
    QMenu* menu() const;
    static QString keySetupText() { return QStringLiteral("Configurar clave SSH"); }

    // The host icon, `img` drawn at `size` in `color`. An unknown path gives a transparent
    // square, so a bad record still lays out like the others.
    static QPixmap hostIcon(const QString& img, int size, const QColor& color, qreal devicePixelRatio = 1.0);

    static QColor hoverBackground() { return AppColors::hostCardHover(); }
    static QColor idleBackground() { return AppColors::hostCardIdle(); }

Q_SIGNALS:
    void editRequested();
    void deleteRequested();
    void keySetupRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setHovered(bool hovered);

    Conexiones m_host;
    std::function<void()> m_onOpen;
    QToolButton* m_editButton;
    QToolButton* m_deleteButton;
    QPointer<QMenu> m_menu;
    bool m_offersKeySetup = false;
    bool m_hovered = false;
};
