/*
 * Adds a show/hide button to the shared input field. One flag drives both the echo mode and the
 * button's look, and toggleVisible() changes all three together.
 */
#include "ui/widgets/inputs/PasswordField.h"

#include "ui/theme/IconFont.h"
#include "ui/widgets/buttons/PasswordToggle.h"
#include "ui/widgets/inputs/CustomInputs.h"

#include <QLineEdit>

PasswordField::PasswordField(AuthFields::Rule rule, QWidget* parent)
    : CustomInputField(CustomInputs::loginInputDecoration(QStringLiteral("Ingrese su contraseña"), FaGlyph::lock,
                                                          QStringLiteral("Contraseña")),
                       parent),
      m_toggle(new PasswordToggle)
{
    setObjectName(QStringLiteral("passwordField"));
    setValidator(AuthFields::validatorOf(rule));
    lineEdit()->setEchoMode(QLineEdit::Password);
    connect(m_toggle, &QToolButton::clicked, this, &PasswordField::toggleVisible);
    // The toggle is created without a parent; placing it in the box's layout gives it an owner.
    setTrailingWidget(m_toggle);
}

void PasswordField::toggleVisible()
{
    m_visible = !m_visible;
    // Only the display changes; text() returns what was typed in either mode.
    lineEdit()->setEchoMode(m_visible ? QLineEdit::Normal : QLineEdit::Password);
    m_toggle->showState(m_visible);
}
