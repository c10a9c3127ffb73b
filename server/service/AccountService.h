#pragma once

#include "AccountSettings.h"
#include "Session.h"

#include <optional>
#include <string>

namespace server {

class Mailer;
class PasswordHasher;
class ServerKey;
class Store;

// Registration, sign-in, token checks, verification codes. Refusals are ApiErrors carrying the
// status and the Spanish text for the caller; nothing secret ever reaches the log from here.
class AccountService {
public:
    AccountService(Store& store, const ServerKey& key, PasswordHasher& hasher, Mailer& mailer,
                   AccountSettings settings);

    Session registerAccount(const std::string& nombre, const std::string& correo, const std::string& password);
    Session signIn(const std::string& correo, const std::string& password);
    // A fresh token for an account already signed in. The old token stays valid until it expires:
    // requests already on their way with it must not fail.
    Session renew(const UserRecord& user);
    // Checks the code for the address; without an address, for the account of the request's token.
    Session verify(const std::optional<std::string>& correo, const std::string& code,
                   const std::optional<UserRecord>& signedIn);
    void resend(const std::string& correo);

    std::optional<UserRecord> userForToken(const std::string& token);

    // Addresses are compared and stored trimmed and in lower case.
    static std::string normalisedCorreo(const std::string& correo);
    static bool plausibleCorreo(const std::string& correo);

private:
    Session openSession(const UserRecord& user);
    void mailCode(const UserRecord& user, const std::string& code);
    UserRecord activeAccount(const std::string& correo);

    Store& m_store;
    const ServerKey& m_key;
    PasswordHasher& m_hasher;
    Mailer& m_mailer;
    AccountSettings m_settings;
};

} // namespace server
