#include "PasswordRules.h"

#include <algorithm>
#include <string_view>

namespace server {

namespace {

bool containsAny(const std::string& text, std::string_view characters)
{
    return std::any_of(text.begin(), text.end(),
                       [characters](char c) { return characters.find(c) != std::string_view::npos; });
}

bool containsInRange(const std::string& text, char first, char last)
{
    return std::any_of(text.begin(), text.end(), [first, last](char c) { return c >= first && c <= last; });
}

} // namespace

std::size_t PasswordRules::utf16Length(const std::string& text)
{
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        // A four-byte sequence is a character outside the BMP: a surrogate pair in UTF-16.
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::optional<std::string> PasswordRules::problem(const std::string& password)
{
    // Bytes of multi-byte characters are all >= 0x80, so the ASCII checks below cannot be
    // satisfied by a piece of an accented letter.
    if (password.empty()) {
        return "Ingrese su contraseña";
    }
    if (utf16Length(password) < 8) {
        return "La contraseña debe tener al menos 8 caracteres";
    }
    if (!containsAny(password, "!@#$%^&*(),.?\":{}|<>")) {
        return "La contraseña debe contener al menos un carácter especial";
    }
    if (!containsInRange(password, '0', '9')) {
        return "La contraseña debe contener al menos un número";
    }
    if (!containsInRange(password, 'A', 'Z')) {
        return "La contraseña debe contener al menos una letra mayúscula";
    }
    if (!containsInRange(password, 'a', 'z')) {
        return "La contraseña debe contener al menos una letra minúscula";
    }
    if (password.find(' ') != std::string::npos) {
        return "La contraseña no debe contener espacios";
    }
    return std::nullopt;
}

} // namespace server
