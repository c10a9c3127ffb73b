#pragma once

#include "ui/widgets/inputs/AuthFields.h"

class PasswordToggle;

// A password field with the eye at its end that shows or hides what was typed.
class PasswordField : public CustomInputField {
    Q_OBJECT
public:
    PasswordField(AuthFields::Rule rule, QWidget* parent);

    bool passwordVisible() const { return m_visible; }
    void toggleVisible();
    PasswordToggle* toggle() const { return m_toggle; }

private:
    PasswordToggle* m_toggle;
    bool m_visible = false;
};
