#pragma once

#include <functional>
#include <vector>

// The handle of one form. Each field of the page registers how to validate itself (and show or
// clear its own message); the form state object validates through it without knowing a widget.
class FormKey {
public:
    // Runs the field's validator, shows the outcome under the field, returns whether it passed.
    using FieldCheck = std::function<bool()>;

    void addField(FieldCheck check);
    // Every field is checked, also after a failing one, so all messages appear at once.
    bool validate() const;
    bool isEmpty() const { return m_fields.empty(); }

private:
    std::vector<FieldCheck> m_fields;
};
