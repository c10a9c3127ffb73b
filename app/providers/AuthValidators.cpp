/*
 * Checks the text of the account forms and gives back the message of the first rule that fails, or
 * nullopt when the text passes. Text is judged exactly as typed, with no trimming. Nothing is kept
 * between calls except constants built on first use. The two helpers scan one UTF-16 unit at a
 * time for the password rules.
 */
#include "providers/AuthValidators.h"

#include <QRegularExpression>

namespace {

bool containsAny(const QString& text, const QString& characters)
{
    for (QChar c : text) {
        if (characters.contains(c))
            return true;
    }
    return false;
}

// Both ends are included and letters outside the range don't count: with 'A' to 'Z', 'Á' (U+00C1)
// is not found.
bool containsInRange(const QString& text, char16_t first, char16_t last)
{
    for (QChar c : text) {
        if (c.unicode() >= first && c.unicode() <= last)
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> AuthValidators::email(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Ingrese su correo");
    // anchoredPattern: a plain "$" would also accept a text that ends in a line break.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}")));
    if (!pattern.match(text).hasMatch())
        return QStringLiteral("Ingrese un correo válido");
    return std::nullopt;
}

std::optional<QString> AuthValidators::loginPassword(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Ingrese su contraseña");
    return std::nullopt;
}

std::optional<QString> AuthValidators::registerPassword(const QString& text)
{
    static const QString specials = QStringLiteral("!@#$%^&*(),.?\":{}|<>");
    if (text.isEmpty())
        return QStringLiteral("Ingrese su contraseña");
    if (text.length() < 8)
        return QStringLiteral("La contraseña debe tener al menos 8 caracteres");
    // "Abcdef12" has the 8 units needed above and stops here for lack of a special character.
    if (!containsAny(text, specials))
        return QStringLiteral("La contraseña debe contener al menos un carácter especial");
    if (!containsInRange(text, u'0', u'9'))
        return QStringLiteral("La contraseña debe contener al menos un número");
    if (!containsInRange(text, u'A', u'Z'))
        return QStringLiteral("La contraseña debe contener al menos una letra mayúscula");
    if (!containsInRange(text, u'a', u'z'))
        return QStringLiteral("La contraseña debe contener al menos una letra minúscula");
    // Reached only once the other rules pass: "Ab1! xyz" meets them all and is refused here.
    if (text.contains(QLatin1Char(' ')))
        return QStringLiteral("La contraseña no debe contener espacios");
    return std::nullopt;
}

std::optional<QString> AuthValidators::name(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Ingrese su usuario");
    return std::nullopt;
}

std::optional<QString> AuthValidators::verificationCode(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("Ingrese el código de verificación");
    // Five units are refused, six pass.
    if (text.length() < codeLength)
        return QStringLiteral("Ingrese los 6 dígitos");
    return std::nullopt;
}
