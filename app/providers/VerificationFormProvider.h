#pragma once

#include "providers/FormKey.h"

#include <QObject>
#include <QString>

// The code typed on the verification page; lives and dies with its page.
class VerificationFormProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    FormKey& formKey() { return m_formKey; }
    QString code() const { return m_code; }
    void setCode(const QString& value) { m_code = value; }

    bool validateForm() { return m_formKey.validate(); }

Q_SIGNALS:
    void changed();

private:
    FormKey m_formKey;
    QString m_code;
};
