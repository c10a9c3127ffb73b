#pragma once

#include "models/Conexiones.h"
#include "ui/dialogs/RoundedDialog.h"

class CustomInputField;
class KeySetup;
class QLabel;
class QPushButton;
class ThreeBounceIndicator;
class sshConexionProvider;

// "Configurar clave SSH": moves a password host to a key of its own in one confirmation. Says
// what will happen, takes an optional passphrase for the new key, and runs KeySetup on
// "Configurar", showing each step while it works. Success closes the dialog (the notice says
// where the key is); a failure leaves it open, with the notice saying why, for another try or
// "Cancelar". While the set-up runs the dialog cannot be closed.
class KeySetupDialog : public RoundedDialog {
    Q_OBJECT
public:
    KeySetupDialog(sshConexionProvider& catalogue, Conexiones host, QWidget* parent = nullptr);

    // Shows the dialog window-modal over `parent` (non-blocking) and deletes it once closed.
    static KeySetupDialog* open(QWidget* parent, sshConexionProvider& catalogue, const Conexiones& host);

    CustomInputField* passphraseField() const { return m_passphrase; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }
    QLabel* progressLabel() const { return m_progress; }
    KeySetup& setup() const { return *m_setup; }

    void reject() override;

private:
    void confirm();
    void showStage();

    Conexiones m_host;
    KeySetup* m_setup;
    CustomInputField* m_passphrase;
    QLabel* m_progress;
    ThreeBounceIndicator* m_dots;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};
