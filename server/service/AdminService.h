#pragma once

#include "store/Records.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace server {

class Store;
class StoreTransaction;

// Account administration, for accounts with the developer role only (403 for everyone else).
class AdminService {
public:
    explicit AdminService(Store& store);

    std::vector<UserRecord> withoutRole(const UserRecord& caller);
    UserRecord setRole(const UserRecord& caller, const std::string& userId, const std::string& rol);
    UserRecord rename(const UserRecord& caller, const std::string& userId, const std::string& nombre);
    // Switches the account between active and inactive; it deletes nothing. A developer can
    // neither switch off nor demote their own account, and no change leaves no active developer.
    UserRecord toggleActive(const UserRecord& caller, const std::string& userId);

    // grant-dev on the command line: the role, and the account switched on, so an operator can
    // always bring an administrator back. False when no account has that address.
    static bool grantDeveloper(Store& store, const std::string& correo);

    // Public so routes can refuse a caller before reading the body.
    static void requireDeveloper(const UserRecord& caller);

    static constexpr const char* developerRole = "DEV_ROLE";
    static constexpr const char* userRole = "USER_ROLE";

private:
    using Change = std::function<std::optional<UserRecord>(StoreTransaction&)>;

    // Runs `change` for `caller`, who must still be an active developer when it is written; it is
    // undone when it would leave no active developer, and refused when it finds no account.
    // Such changes take turns, so two developers demoting each other cannot both succeed.
    UserRecord asDeveloper(const UserRecord& caller, const Change& change);

    Store& m_store;
};

} // namespace server
