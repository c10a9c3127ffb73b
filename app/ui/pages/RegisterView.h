#pragma once

#include "providers/RegisterFormProvider.h"

#include "ui/widgets/inputs/PasswordField.h"

#include <QWidget>

class AuthProvider;
class AuthLink;
class CustomFilledButton;
class CustomInputField;

// The registration page: name, e-mail and a password that must pass the strength rules. Only
// the button submits; Enter in a field does not.
class RegisterView : public QWidget {
    Q_OBJECT
public:
    explicit RegisterView(AuthProvider& auth, QWidget* parent = nullptr);

    void onFormSubmit();

    bool passwordVisible() const { return m_password->passwordVisible(); }
    void togglePasswordVisible() { m_password->toggleVisible(); }

    RegisterFormProvider& form() { return *m_form; }
    CustomInputField* nameField() const { return m_name; }
    CustomInputField* emailField() const { return m_email; }
    PasswordField* passwordField() const { return m_password; }
    PasswordToggle* passwordToggle() const { return m_password->toggle(); }
    CustomFilledButton* submitButton() const { return m_submit; }
    AuthLink* loginLink() const { return m_loginLink; }

private:
    AuthProvider& m_auth;
    RegisterFormProvider* m_form;
    CustomInputField* m_name;
    CustomInputField* m_email;
    PasswordField* m_password;
    CustomFilledButton* m_submit;
    AuthLink* m_loginLink;
};
