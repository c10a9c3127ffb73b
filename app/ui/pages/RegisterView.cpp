#include "ui/pages/RegisterView.h"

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

namespace {

// A person in a circle; not among the shared glyph names because only this field uses it.
constexpr char32_t circleUserGlyph = 0xF2BD;

} // namespace

RegisterView::RegisterView(AuthProvider& auth, QWidget* parent)
    : QWidget(parent), m_auth(auth), m_form(new RegisterFormProvider(this))
{
    setObjectName(QStringLiteral("RegisterView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(AuthPageStyle::title(QStringLiteral("Crear cuenta"), this));
    column->addSpacing(6);

    m_name = new CustomInputField(CustomInputs::loginInputDecoration(QStringLiteral("Ingrese su usuario"),
                                                                     circleUserGlyph, QStringLiteral("Usuario")),
                                  this);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setValidator(AuthFields::validatorOf(&AuthValidators::name));
    column->addWidget(m_name);

    m_email = AuthFields::email(this);
    column->addWidget(m_email);

    m_password = new PasswordField(&AuthValidators::registerPassword, this);
    column->addWidget(m_password);

    for (CustomInputField* field : std::initializer_list<CustomInputField*>{m_name, m_email, m_password})
        m_form->formKey().addField([field] { return field->validate(); });
    connect(m_name, &CustomInputField::textChanged, m_form, &RegisterFormProvider::setName);
    connect(m_email, &CustomInputField::textChanged, m_form, &RegisterFormProvider::setEmail);
    connect(m_password, &CustomInputField::textChanged, m_form, &RegisterFormProvider::setPassword);

    column->addSpacing(6);
    m_submit = new CustomFilledButton(QStringLiteral("Registrar"), FaGlyph::rightToBracket, this);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_submit->setOnPressed([this] { onFormSubmit(); });
    column->addWidget(m_submit);

    m_loginLink =
        new AuthLink(QStringLiteral("Iniciar sesión"), [] { NavigationService::navigateTo(AppRouter::loginRoute); });
    column->addLayout(AuthPageStyle::linkLine(QStringLiteral("¿Ya tienes una cuenta?"), m_loginLink, this));
    column->addStretch(1);
    FirstFieldFocus::install(this, m_name);
}

void RegisterView::onFormSubmit()
{
    if (!m_form->validateForm())
        return;
    m_auth.registerUser(m_form->email(), m_form->password(), m_form->name());
}
