#include "ui/pages/LoginView.h"

#include "providers/AuthProvider.h"
#include "providers/AuthValidators.h"
#include "router/AppRouter.h"
#include "services/NavigationService.h"
#include "ui/pages/AuthPageStyle.h"
#include "ui/theme/IconFont.h"
#include "ui/widgets/buttons/AuthLink.h"
#include "ui/widgets/buttons/CustomFilledButton.h"
#include "ui/widgets/inputs/AuthFields.h"
#include "ui/widgets/inputs/CustomInputField.h"
#include "ui/widgets/inputs/CustomInputs.h"
#include "ui/widgets/inputs/FirstFieldFocus.h"
#include "ui/widgets/inputs/PasswordField.h"

#include <QLineEdit>
#include <QVBoxLayout>

LoginView::LoginView(AuthProvider& auth, QWidget* parent)
    : QWidget(parent), m_auth(auth), m_form(new LoginFormProvider(this))
{
    setObjectName(QStringLiteral("LoginView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(AuthPageStyle::title(QStringLiteral("Iniciar sesión"), this));
    column->addSpacing(10);

    m_email = AuthFields::email(this);
    column->addWidget(m_email);

    m_password = new PasswordField(&AuthValidators::loginPassword, this);
    column->addWidget(m_password);

    m_form->formKey().addField([field = m_email] { return field->validate(); });
    m_form->formKey().addField([field = m_password] { return field->validate(); });
    connect(m_email, &CustomInputField::textChanged, m_form, &LoginFormProvider::setEmail);
    connect(m_password, &CustomInputField::textChanged, m_form, &LoginFormProvider::setPassword);
    connect(m_email, &CustomInputField::returnPressed, this, &LoginView::onFormSubmit);
    connect(m_password, &CustomInputField::returnPressed, this, &LoginView::onFormSubmit);

    column->addSpacing(10);
    m_submit = new CustomFilledButton(QStringLiteral("Ingresar"), FaGlyph::rightToBracket, this);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_submit->setOnPressed([this] { onFormSubmit(); });
    column->addWidget(m_submit);

    m_registerLink =
        new AuthLink(QStringLiteral("Registrarse"), [] { NavigationService::navigateTo(AppRouter::registerRoute); });
    column->addLayout(AuthPageStyle::linkLine(QStringLiteral("¿No tienes una cuenta?"), m_registerLink, this));
    column->addStretch(1);
    FirstFieldFocus::install(this, m_email);
}

void LoginView::onFormSubmit()
{
    if (!m_form->validateForm())
        return;
    m_auth.login(m_form->email(), m_form->password());
}
