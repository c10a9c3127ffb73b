#pragma once

#include <QString>

#include <optional>

// The rules of the sign-in, registration and verification forms. Each returns the message the
// field shows, or nothing when the text passes. Lengths count UTF-16 code units, as QString does.
class AuthValidators {
public:
    static std::optional<QString> email(const QString& text);
    // Sign-in only asks for a password to be there; its strength is the account's business.
    static std::optional<QString> loginPassword(const QString& text);
    // Registration: the first failing rule of seven, in a fixed order, gives the message.
    static std::optional<QString> registerPassword(const QString& text);
    static std::optional<QString> name(const QString& text);
    static std::optional<QString> verificationCode(const QString& text);

    static constexpr int codeLength = 6;
};
