#pragma once

#include "platform/interfaces/AuthPrompt.h"
#include "ui/dialogs/RoundedDialog.h"

class CustomInputField;
class QCheckBox;

// Asks for the passphrase of an encrypted private key: names the key file and the server, takes
// the passphrase in a hidden field and may offer to keep it in the secret store. After a
// passphrase that did not open the key (attempt > 0) it says so, or, when that one came from the
// secret store, that the kept one no longer opens it and was forgotten. "Aceptar" and Enter answer,
// "Cancelar" and Esc give up; an empty field answers nothing.
class PassphraseDialog : public RoundedDialog {
    Q_OBJECT
public:
    // What the dialog says about keeping the passphrase.
    enum class Keeping {
        offered,     // the checkbox
        unavailable, // a line saying no secret store can keep it
        none,        // nothing (a connection not made from a saved host)
    };

    PassphraseDialog(const PassphraseRequest& request, Keeping keeping, bool keptOneFailed, QWidget* parent);

    QString passphrase() const;
    bool keep() const;

    static QString titleText() { return QStringLiteral("Frase de contraseña"); }
    static QString keepText() { return QStringLiteral("Guardar la frase de contraseña en el depósito de secretos"); }
    static QString cannotKeepText()
    {
        return QStringLiteral("No hay un depósito de secretos disponible: la frase de contraseña no se podrá guardar.");
    }
    static QString wrongText() { return QStringLiteral("La frase de contraseña no es correcta. Vuelva a intentarlo."); }
    static QString keptFailedText()
    {
        return QStringLiteral(
            "La frase de contraseña guardada ya no abre la clave y se ha olvidado. Escriba la actual.");
    }

private:
    void submit();

    CustomInputField* m_field;
    QCheckBox* m_keep = nullptr;
};
