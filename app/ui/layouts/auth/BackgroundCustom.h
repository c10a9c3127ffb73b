#pragma once

#include <QWidget>

class QLabel;
class WindowWidthWatcher;

// The blue panel of the sign-in frame with the logo. Its size and logo follow the window width:
// a tall panel with the horizontal logo beside the page on wide windows, a 110 px band with the
// vertical logo above the page otherwise.
class BackgroundCustom : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundCustom(QWidget* parent = nullptr);

    // Which logo is showing: ":/assets/images/Logo-horizontal.png" or "...Logo-vertical.png".
    QString logoPath() const { return m_logoPath; }
    QLabel* logo() const { return m_logo; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(int windowWidth);

    WindowWidthWatcher* m_watcher;
    QLabel* m_logo;
    QString m_logoPath;
};
