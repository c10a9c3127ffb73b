#pragma once

#include "providers/LoginFormProvider.h"

#include "ui/widgets/inputs/PasswordField.h"

#include <QWidget>

class AuthProvider;
class AuthLink;
class CustomFilledButton;
class CustomInputField;

// The sign-in page: e-mail and password, checked on the spot; Enter in either field submits,
// as the button does. A valid form goes to AuthProvider, which takes it from there.
class LoginView : public QWidget {
    Q_OBJECT
public:
    explicit LoginView(AuthProvider& auth, QWidget* parent = nullptr);

    void onFormSubmit();

    bool passwordVisible() const { return m_password->passwordVisible(); }
    void togglePasswordVisible() { m_password->toggleVisible(); }

    LoginFormProvider& form() { return *m_form; }
    CustomInputField* emailField() const { return m_email; }
    PasswordField* passwordField() const { return m_password; }
    PasswordToggle* passwordToggle() const { return m_password->toggle(); }
    CustomFilledButton* submitButton() const { return m_submit; }
    AuthLink* registerLink() const { return m_registerLink; }

private:
    AuthProvider& m_auth;
    LoginFormProvider* m_form;
    CustomInputField* m_email;
    PasswordField* m_password;
    CustomFilledButton* m_submit;
    AuthLink* m_registerLink;
};
