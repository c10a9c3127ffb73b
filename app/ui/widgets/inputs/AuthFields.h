#pragma once

#include "ui/widgets/inputs/CustomInputField.h"

#include <optional>

// What the sign-in and registration pages share about their fields: rules checked on the spot.
class AuthFields {
public:
    using Rule = std::optional<QString> (*)(const QString&);

    // Turns a rule (nothing when the text is fine, else the message) into a field validator.
    static CustomInputField::Validator validatorOf(Rule rule);
    static CustomInputField* email(QWidget* parent);
};
