#pragma once

#include "providers/FormKey.h"

#include <QObject>
#include <QString>

// What the registration page holds while the user types; lives and dies with its page.
class RegisterFormProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    FormKey& formKey() { return m_formKey; }
    QString email() const { return m_email; }
    void setEmail(const QString& value) { m_email = value; }
    QString password() const { return m_password; }
    void setPassword(const QString& value) { m_password = value; }
    QString name() const { return m_name; }
    void setName(const QString& value) { m_name = value; }

    bool validateForm() { return m_formKey.validate(); }

Q_SIGNALS:
    void changed();

private:
    FormKey m_formKey;
    QString m_email;
    QString m_password;
    QString m_name;
};
