#pragma once

#include "ui/widgets/inputs/CustomInputField.h"

#include <QList>
#include <QPointer>

// The fields of one form that check themselves when it is submitted. A refused form keeps
// everything typed: each refused field shows its own message beside it (and from then on checks
// again as it is edited, so the message goes once the text is fixed), and the first refused
// field takes the keyboard focus, so the user lands where the fix is needed.
class FieldChecks {
public:
    // Fields are checked, and the focus offered, in the order they are added.
    void add(CustomInputField* field);

    // Checks every field, also after a refused one, so all messages appear at once; true when
    // none refused.
    bool check();
    // The first field that refused at the last check (null when all passed).
    CustomInputField* firstRefused() const { return m_firstRefused; }

private:
    QList<QPointer<CustomInputField>> m_fields;
    QPointer<CustomInputField> m_firstRefused;
};
