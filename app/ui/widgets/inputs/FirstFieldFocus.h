#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Puts the keys on a page's first field each time the page comes on screen.
//
// Qt hands the keyboard to a widget by itself only when a window becomes active. Inside an active
// window, pages come and go without that: the route rebuilds its page in place when the sign-in
// status changes (the sign-in page where the hosts page was), the navigator pushes or replaces
// pages, and the window swaps the frame around them. Each hides the widget that held the focus
// (the side menu's "Cerrar sesión", the "Ingresar" just pressed) and gives it to nobody, or Qt
// moves it along to whatever stop comes next (a notice's "OK", a scroll area). Then the e-mail
// typed on the sign-in page is lost, and a Tab puts the password that follows into the e-mail
// field in clear. Coming on screen is the one moment all those paths share.
//
// A window shown again by the window system (restored from the task bar) keeps the focus where
// the user left it.
class FirstFieldFocus : public QObject {
    Q_OBJECT
public:
    // `page` owns what is installed; `field` takes the focus whenever `page` is shown.
    static void install(QWidget* page, QWidget* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FirstFieldFocus(QWidget* page, QWidget* field);

    QPointer<QWidget> m_field;
};
