#pragma once

#include <QFont>

class QLabel;
class QLayout;
class QWidget;

// The look the sign-in, registration and verification pages share: a 40 px bold brand-blue
// title and 16 px medium dark-blue text.
class AuthPageStyle {
public:
    static QLabel* title(const QString& text, QWidget* parent);
    static QLabel* text(const QString& text, QWidget* parent);
    // A centred row: the text, then the link right after it.
    static QLayout* linkLine(const QString& text, QWidget* link, QWidget* parent);
    static QFont textFont();
};
