#pragma once

#include "providers/FormKey.h"

#include <QObject>
#include <QString>

// What the sign-in page holds while the user types. Lives and dies with its page; the fields
// write into it on every change, so it always holds what is on screen.
class LoginFormProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    FormKey& formKey() { return m_formKey; }
    QString email() const { return m_email; }
    void setEmail(const QString& value) { m_email = value; }
    QString password() const { return m_password; }
    void setPassword(const QString& value) { m_password = value; }

    // Runs every validator of the form (each field shows its own message) and says whether all pass.
    bool validateForm() { return m_formKey.validate(); }

Q_SIGNALS:
    void changed();

private:
    FormKey m_formKey;
    QString m_email;
    QString m_password;
};
