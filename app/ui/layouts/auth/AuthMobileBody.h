#pragma once

#include <QWidget>

class BackgroundCustom;

// The sign-in frame on windows up to 700 px wide: the blue band on top and the page below it,
// over the whole window.
class AuthMobileBody : public QWidget {
    Q_OBJECT
public:
    explicit AuthMobileBody(QWidget* page, QWidget* parent = nullptr);

    QWidget* pageArea() const { return m_pageArea; }
    BackgroundCustom* panel() const { return m_panel; }

private:
    QWidget* m_pageArea;
    BackgroundCustom* m_panel;
};
