#pragma once

#include <QToolButton>

// The eye at the end of a password field: an open eye while the text shows, a crossed-out eye
// while it is hidden. The page owns the "visible" state; this button only shows it.
class PasswordToggle : public QToolButton {
    Q_OBJECT
public:
    explicit PasswordToggle(QWidget* parent = nullptr);

    void showState(bool passwordVisible);
    bool showsOpenEye() const { return m_openEye; }

private:
    bool m_openEye = true;
};
