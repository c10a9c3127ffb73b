#include "ui/widgets/buttons/PasswordToggle.h"

#include "ui/theme/IconFont.h"
#include "ui/widgets/inputs/CustomInputs.h"

PasswordToggle::PasswordToggle(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("passwordToggle"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(22, 22));
    showState(false);
}

void PasswordToggle::showState(bool passwordVisible)
{
    m_openEye = passwordVisible;
    setIcon(IconFont::icon(passwordVisible ? FaGlyph::eye : FaGlyph::eyeSlash, CustomInputs::hintColor().darker(140)));
    setToolTip(passwordVisible ? QStringLiteral("Ocultar") : QStringLiteral("Mostrar"));
}
