#pragma once

#include "platform/interfaces/AuthPrompt.h"
#include "ui/dialogs/RoundedDialog.h"

#include <QList>

class CustomInputField;

// One round of a server's keyboard-interactive questions (a password, a one-time code): who
// asks, the server's name and instruction, then a field for every prompt, hidden where the
// server says the answer must not be echoed. Focus starts in the first field; Enter and
// "Aceptar" answer, "Cancelar" and Esc give up. The server's texts are shown as plain text.
class KeyboardInteractiveDialog : public RoundedDialog {
    Q_OBJECT
public:
    KeyboardInteractiveDialog(const KeyboardInteractiveRequest& request, QWidget* parent);

    // One answer per prompt, in the server's order.
    QList<QString> answers() const;
    const QList<CustomInputField*>& fields() const { return m_fields; }

    static QString titleText() { return QStringLiteral("Autenticación del servidor"); }

private:
    QList<CustomInputField*> m_fields;
};
