/*
 * Lets the user choose a host's sign-in methods and converts the ticks to and from the form in
 * which they are saved. The constructor fills the widgets from the record and from this machine's
 * settings; afterwards the widgets are the only state, and the getters compute their results from
 * them on each call. A caller should ask problem() first, because metodosAuth() returns an empty
 * list both for the password alone and for no tick at all.
 */
#include "ui/dialogs/HostSignInFields.h"

#include "providers/HostSignIn.h"
#include "services/FileChooser.h"
#include "services/LocalStorage.h"
#include "ui/theme/AppColors.h"
#include "ui/theme/FocusMark.h"
#include "ui/theme/IconFont.h"
#include "ui/widgets/inputs/CustomInputField.h"
#include "ui/widgets/inputs/CustomInputs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr char32_t glyphLink = 0xF0C1;

// The enum values 0 to 2 index m_methods directly, so a new method also needs a larger array.
int index(HostSignInFields::Method method)
{
    return static_cast<int>(method);
}

} // namespace

HostSignInFields::HostSignInFields(const std::optional<Conexiones>& host, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hostSignInFields"));
    // A host without an id has not been saved yet: its methods are ignored, no local settings are
    // looked up, and the form starts with the password ticked.
    const bool saved = host && !host->_id.isEmpty();
    if (saved)
        m_savedMethods = host->metodosAuth;
    // A record that names no method is a host of the password alone.
    const QStringList methods =
        saved && !host->metodosAuth.isEmpty() ? host->metodosAuth : QStringList{HostSignIn::kPassword};
    // Local settings are read only while the storage is open; otherwise the key file and socket
    // fields start empty.
    const HostLocalSettings local =
        saved && LocalStorage::isOpen() ? HostLocalSettings::load(host->_id) : HostLocalSettings{};

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* heading = new QLabel(QStringLiteral("Métodos de acceso"), this);
    heading->setFont(CustomInputs::labelFont());
    QPalette pal = heading->palette();
    pal.setColor(QPalette::WindowText, CustomInputs::labelColor());
    heading->setPalette(pal);
    column->addWidget(heading);

    column->addWidget(
        addMethod(Method::Password, QStringLiteral("Contraseña"), methods.contains(HostSignIn::kPassword)));
    column->addWidget(
        addMethod(Method::PublicKey, QStringLiteral("Clave SSH"), methods.contains(HostSignIn::kPublicKey)));
    column->addWidget(addMethod(Method::KeyboardInteractive, QStringLiteral("Teclado interactivo (2FA)"),
                                methods.contains(HostSignIn::kKeyboardInteractive)));

    m_keyFile = new CustomInputField(CustomInputs::loginInputDecoration(
        QStringLiteral("~/.ssh/id_ed25519"), FaGlyph::key, QStringLiteral("Archivo de clave")));
    m_keyFile->setObjectName(QStringLiteral("keyFileField"));
    m_keyFile->setText(local.keyFile);
    m_chooseKey = new QToolButton;
    m_chooseKey->setObjectName(QStringLiteral("chooseKeyButton"));
    m_chooseKey->setText(QStringLiteral("Elegir..."));
    m_chooseKey->setAutoRaise(true);
    m_chooseKey->setCursor(Qt::PointingHandCursor);
    m_chooseKey->setToolTip(QStringLiteral("Elegir el archivo de la clave privada"));
    m_chooseKey->setStyleSheet(FocusMark::iconButtonRule(AppColors::brandBlue()));
    m_keyFile->setTrailingWidget(m_chooseKey);
    connect(m_chooseKey, &QToolButton::clicked, this, &HostSignInFields::chooseKeyFile);
    column->addSpacing(8);
    column->addWidget(m_keyFile);

    m_agentSocket = new CustomInputField(CustomInputs::loginInputDecoration(
        QStringLiteral("Por defecto $SSH_AUTH_SOCK"), glyphLink, QStringLiteral("Socket del agente")));
    // A program started from the desktop may not get the variable: then the socket is set here.
    m_agentSocket->setToolTip(QStringLiteral("Vacío: el agente de $SSH_AUTH_SOCK"));
    m_agentSocket->setObjectName(QStringLiteral("agentSocketField"));
    m_agentSocket->setText(local.agentSocket);
    column->addWidget(m_agentSocket);

    // Sets the first visibility by hand, and only now, because both fields must exist before they
    // can be shown or hidden.
    followKeyChoice();
}

QCheckBox* HostSignInFields::addMethod(Method method, const QString& text, bool ticked)
{
    auto* box = new QCheckBox(text, this);
    box->setFont(CustomInputs::hintFont());
    box->setCursor(Qt::PointingHandCursor);
    box->setChecked(ticked);
    m_methods[index(method)] = box;
    // Connected after setChecked(), so ticking the box during construction does not call
    // followKeyChoice() while the key fields are still null.
    if (method == Method::PublicKey)
        connect(box, &QCheckBox::toggled, this, &HostSignInFields::followKeyChoice);
    return box;
}

// The fields are hidden, not cleared: unticking the key and ticking it again brings back what was
// typed.
void HostSignInFields::followKeyChoice()
{
    const bool key = uses(Method::PublicKey);
    m_keyFile->setVisible(key);
    m_agentSocket->setVisible(key);
}

void HostSignInFields::chooseKeyFile()
{
    const std::shared_ptr<FileChooser> chooser = FileChooser::installed();
    if (!chooser)
        return;
    // Without a chosen path the field keeps its text.
    if (const std::optional<QString> path = chooser->chooseFile())
        m_keyFile->setText(*path);
}

QCheckBox* HostSignInFields::methodBox(Method method) const
{
    return m_methods[index(method)];
}

bool HostSignInFields::uses(Method method) const
{
    return m_methods[index(method)]->isChecked();
}

// The order is fixed here and does not depend on the order of ticking: password and key ticked
// give key, then password. The password alone is folded into an empty list, which the constructor
// reads back as the password.
QStringList HostSignInFields::metodosAuth() const
{
    QStringList methods;
    if (uses(Method::PublicKey))
        methods << HostSignIn::kPublicKey;
    if (uses(Method::KeyboardInteractive))
        methods << HostSignIn::kKeyboardInteractive;
    if (uses(Method::Password))
        methods << HostSignIn::kPassword;
    if (methods == QStringList{HostSignIn::kPassword})
        return {};
    return methods;
}

// Compares with what the record held on opening. Nothing saved and only the password ticked gives
// nullopt; a saved key changed to the password gives an empty list, which clears the old methods;
// a ticked key gives a list that names it.
std::optional<QStringList> HostSignInFields::metodosAuthChange() const
{
    const QStringList methods = metodosAuth();
    if (methods.isEmpty() && m_savedMethods.isEmpty())
        return std::nullopt;
    return methods;
}

HostLocalSettings HostSignInFields::localSettings() const
{
    // The file and the socket mean something only for the key: a host moved back to its password
    // keeps nothing of them on this machine.
    if (!uses(Method::PublicKey))
        return {};
    // Trimming turns a field of blanks into an empty one, so stray spaces are not saved as a path.
    return HostLocalSettings{m_keyFile->text().trimmed(), m_agentSocket->text().trimmed()};
}

QString HostSignInFields::problem() const
{
    if (!uses(Method::Password) && !uses(Method::PublicKey) && !uses(Method::KeyboardInteractive))
        return QStringLiteral("Elija al menos un método de acceso");
    return {};
}
