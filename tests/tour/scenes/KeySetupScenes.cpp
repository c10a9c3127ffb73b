// "Configurar clave SSH", the dialog that moves a password host to a key: as it opens, and with
// a passphrase typed.
#include "TourScene.h"

#include "providers/sshConexionProvider.h"
#include "ui/dialogs/KeySetupDialog.h"
#include "ui/widgets/inputs/CustomInputField.h"

#include <QLineEdit>

namespace {

// Shows the key setup dialog twice for the same sample host, untouched and with a passphrase typed
// in after it is shown. Both dialogs get one catalogue, created on first use and kept until the
// process ends, so it outlasts them.
sshConexionProvider& catalogue()
{
    static sshConexionProvider instance;
    return instance;
}

QWidget* sampleDialog()
{
    Conexiones host;
    host._id = QStringLiteral("65f1c0ffee");
    host.nombre = QStringLiteral("Servidor web");
    host.usuario = QStringLiteral("deploy");
    host.direccionip = QStringLiteral("192.168.1.10");
    return new KeySetupDialog(catalogue(), host, nullptr);
}

TourSceneRegistrar keySetup({
    .name = QStringLiteral("hosts-keysetup-dialog"),
    .build = [](QSize) { return sampleDialog(); },
    .widths = {520},
    .height = 340,
});

TourSceneRegistrar keySetupWithPassphrase({
    .name = QStringLiteral("hosts-keysetup-dialog-passphrase"),
    .build = [](QSize) { return sampleDialog(); },
    .afterShow =
        [](QWidget* root) {
            // The cast is unchecked, so build has to return the dialog itself and not a widget
            // wrapped around it. Setting the focus last leaves the field drawn as active.
            auto* dialog = static_cast<KeySetupDialog*>(root);
            dialog->passphraseField()->lineEdit()->setText(QStringLiteral("una frase larga"));
            dialog->passphraseField()->lineEdit()->setFocus();
        },
    .widths = {520},
    .height = 340,
});

} // namespace
