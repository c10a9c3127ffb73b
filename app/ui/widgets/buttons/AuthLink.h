#pragma once

#include <QLabel>

#include <functional>

// The link of the sign-in pages ("Registrarse", "Iniciar sesión", "Reenviar"): brand blue and
// underlined when it acts, and a muted grey without underline while it is waiting (the resend
// link during its countdown). The hand cursor shows in both looks; a click runs the action only
// while it is active. Tab reaches it while it is active; Enter or Space then runs the action.
class AuthLink : public QLabel {
    Q_OBJECT
public:
    explicit AuthLink(const QString& text, std::function<void()> onPressed = {}, QWidget* parent = nullptr);

    void setOnPressed(std::function<void()> action) { m_onPressed = std::move(action); }
    // Inactive: grey, no underline, clicks ignored.
    void setActive(bool active);
    bool isActive() const { return m_active; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLook();

    std::function<void()> m_onPressed;
    bool m_active = true;
    bool m_armed = false;
};
