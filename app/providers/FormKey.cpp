/*
 * Keeps a form's field checks in registration order and runs them together; an empty form passes.
 */
#include "providers/FormKey.h"

void FormKey::addField(FieldCheck check)
{
    m_fields.push_back(std::move(check));
}

bool FormKey::validate() const
{
    bool allPass = true;
    for (const FieldCheck& check : m_fields) {
        if (!check())
            allPass = false;
    }
    return allPass;
}
