/*
 * Validates a form's fields together and remembers the first one refused, skipping fields
 * destroyed since they were added.
 */
#include "ui/widgets/inputs/FieldChecks.h"

#include "ui/widgets/inputs/CustomInputField.h"

#include <QLineEdit>

void FieldChecks::add(CustomInputField* field)
{
    m_fields.append(field);
}

bool FieldChecks::check()
{
    m_firstRefused = nullptr;
    for (const QPointer<CustomInputField>& field : std::as_const(m_fields)) {
        if (!field || field->validate())
            continue;
        if (!m_firstRefused)
            m_firstRefused = field;
    }
    if (!m_firstRefused)
        return true;
    // One refusal turns on live checking for every field, including those that passed.
    for (const QPointer<CustomInputField>& field : std::as_const(m_fields)) {
        if (field)
            field->setAutoValidate(true);
    }
    m_firstRefused->lineEdit()->setFocus(Qt::OtherFocusReason);
    return false;
}
