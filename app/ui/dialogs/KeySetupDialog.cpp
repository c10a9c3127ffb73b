/*
 * Takes an optional passphrase and runs KeySetup for one host, with the dialog serving as progress
 * display meanwhile. confirm() starts the run, KeySetup::changed leads to showStage(), and the
 * future from start() closes the dialog on success. KeySetup's isRunning() is the state they
 * share: it stops a second start, holds back reject() and disables the controls. KeySetup is a
 * child of the dialog and is destroyed with it.
 */
#include "ui/dialogs/KeySetupDialog.h"

#include "models/AppError.h"
#include "platform/dots/ThreeBounceIndicator.h"
#include "providers/KeySetup.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/Fonts.h"
#include "ui/theme/IconFont.h"
#include "ui/widgets/inputs/CustomInputField.h"
#include "ui/widgets/inputs/CustomInputs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Any other stage gives an empty text; showStage() hides the label whenever nothing is running.
QString stageText(KeySetup::Stage stage)
{
    switch (stage) {
    case KeySetup::Stage::Generating:
        return QStringLiteral("Creando la clave…");
    case KeySetup::Stage::Installing:
        return QStringLiteral("Instalando la clave en el servidor…");
    case KeySetup::Stage::Proving:
        return QStringLiteral("Comprobando la entrada con la clave…");
    case KeySetup::Stage::Saving:
        return QStringLiteral("Guardando el host…");
    default:
        return QString();
    }
}

} // namespace

KeySetupDialog::KeySetupDialog(sshConexionProvider& catalogue, Conexiones host, QWidget* parent)
    : RoundedDialog(QStringLiteral("Configurar clave SSH"), Fonts::poppins(20, QFont::Medium), AppColors::titleText(),
                    parent),
      m_host(std::move(host)), m_setup(new KeySetup(catalogue, this))
{
    setWindowTitle(QStringLiteral("Configurar clave SSH"));

    // All four values go in through one arg() call, so a host name that contains "%1" is not
    // filled in again. With usuario "ana", direccionip "srv" and nombre "Web", the text names
    // ana@srv and says that Web will use the key.
    auto* text =
        new QLabel(QStringLiteral("Se creará una clave ed25519 en %1 y se añadirá a las claves autorizadas "
                                  "de %2@%3. Después, %4 entrará con la clave y la contraseña quedará de reserva.")
                       .arg(QStringLiteral("~/.ssh"), m_host.usuario, m_host.direccionip, m_host.nombre),
                   this);
    // Keeps the host's values literal, even when a name looks like markup.
    text->setTextFormat(Qt::PlainText);
    text->setFont(Fonts::poppins(14));
    text->setWordWrap(true);
    text->setMaximumWidth(420);
    contentLayout()->addWidget(text);

    m_passphrase = new CustomInputField(CustomInputs::loginInputDecoration(QStringLiteral("Opcional"), FaGlyph::key,
                                                                           QStringLiteral("Frase de contraseña")),
                                        this);
    m_passphrase->setObjectName(QStringLiteral("keySetupPassphrase"));
    m_passphrase->lineEdit()->setEchoMode(QLineEdit::Password);
    m_passphrase->lineEdit()->setFont(Fonts::poppins(16));
    m_passphrase->setMinimumWidth(360);
    contentLayout()->addWidget(m_passphrase);
    // The one field opens with the keys, as every dialog's first field does.
    m_passphrase->lineEdit()->setFocus();

    m_dots = new ThreeBounceIndicator(18, AppColors::accentBlue(), this);
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("keySetupProgress"));
    m_progress->setFont(Fonts::poppins(13));
    auto* progressRow = new QHBoxLayout;
    progressRow->setSpacing(8);
    progressRow->addWidget(m_dots);
    progressRow->addWidget(m_progress, 1);
    contentLayout()->addLayout(progressRow);

    m_cancel = addAction(QStringLiteral("Cancelar"), AppColors::cancelAction());
    m_confirm = addAction(QStringLiteral("Configurar"), AppColors::accentBlue(), true);
    connect(m_cancel, &QPushButton::clicked, this, &KeySetupDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &KeySetupDialog::confirm);
    connect(m_passphrase->lineEdit(), &QLineEdit::returnPressed, this, &KeySetupDialog::confirm);
    connect(m_setup, &KeySetup::changed, this, &KeySetupDialog::showStage);
    // Puts the dialog in its idle state, with the progress row hidden and the controls enabled,
    // before any change is signalled.
    showStage();
}

KeySetupDialog* KeySetupDialog::open(QWidget* parent, sshConexionProvider& catalogue, const Conexiones& host)
{
    auto* dialog = new KeySetupDialog(catalogue, host, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The static open() of this class hides the inherited one, so the base class has to be named.
    dialog->QDialog::open();
    return dialog;
}

void KeySetupDialog::reject()
{
    // The set-up writes on both machines; it ends on its own, with its notice.
    if (!m_setup->isRunning())
        RoundedDialog::reject();
}

// Both the button and Enter in the passphrase field end up here, hence the check for a run in
// progress. An empty passphrase is passed on as it is, since the field is optional.
void KeySetupDialog::confirm()
{
    if (m_setup->isRunning())
        return;
    const QString passphrase = m_passphrase->lineEdit()->text();
    // Both continuations use the dialog as context, so they are dropped if it is destroyed first
    // and `this` stays valid inside them.
    m_setup->start(m_host, passphrase).then(this, [this] { accept(); }).onFailed(this, [](const AppError&) {
        // The notice has said why; the dialog stays for another try.
    });
}

// Derives every widget's state from KeySetup instead of tracking it here, so calling it repeatedly
// does no harm. Once a run has ended, a further change signal enables the field and buttons again,
// which makes another try possible after a failure.
void KeySetupDialog::showStage()
{
    const bool running = m_setup->isRunning();
    m_progress->setText(stageText(m_setup->stage()));
    m_dots->setVisible(running);
    m_progress->setVisible(running);
    m_passphrase->setEnabled(!running);
    m_cancel->setEnabled(!running);
    m_confirm->setEnabled(!running);
}
