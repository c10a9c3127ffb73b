/*
 * Builds the form fields the sign-in pages share, turning an optional-message rule into the
 * validator CustomInputField expects.
 */
#include "ui/widgets/inputs/AuthFields.h"

#include "providers/AuthValidators.h"
#include "ui/theme/IconFont.h"
#include "ui/widgets/inputs/CustomInputs.h"

CustomInputField::Validator AuthFields::validatorOf(Rule rule)
{
    // The field reads an empty message as valid, so a rule that returns nothing becomes an empty
    // string here.
    return [rule](const QString& text) { return rule(text).value_or(QString()); };
}

CustomInputField* AuthFields::email(QWidget* parent)
{
    auto* field = new CustomInputField(CustomInputs::loginInputDecoration(QStringLiteral("Ingrese su correo"),
                                                                          FaGlyph::envelope, QStringLiteral("Email")),
                                       parent);
    field->setObjectName(QStringLiteral("emailField"));
    field->setValidator(validatorOf(&AuthValidators::email));
    return field;
}
