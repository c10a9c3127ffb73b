#pragma once

#include "models/Conexiones.h"
#include "ui/dialogs/RoundedDialog.h"

#include <functional>

class AuthProvider;
class sshConexionProvider;

// "Seleccione una conexión": the saved hosts as they stood when the dialog opened, as host
// cards; a double click on one picks it as the transfer's destination and closes the dialog.
class SftpTransferDialog : public RoundedDialog {
    Q_OBJECT
public:
    SftpTransferDialog(sshConexionProvider& catalogue, const AuthProvider& auth,
                       std::function<void(const Conexiones&)> chosen, QWidget* parent);

    int cardCount() const { return m_cards; }

private:
    int m_cards = 0;
};
