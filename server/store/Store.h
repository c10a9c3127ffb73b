#pragma once

#include "Records.h"

#include <optional>
#include <string>
#include <vector>

namespace server {

// Everything the routes need from storage. Each operation is atomic on its own: a caller never
// sees, and a failure never leaves, half of one. SQLite implements it today; a PostgreSQL store
// behind the same operations lets several stateless server instances share one database.
class Store {
public:
    virtual ~Store() = default;

    // Accounts. createUser stores the account together with its first code; false when the
    // e-mail address is already taken (nothing is stored then).
    virtual bool createUser(const UserRecord& user, const PendingCode& code) = 0;
    virtual std::optional<UserRecord> userById(const std::string& id) = 0;
    virtual std::optional<UserRecord> userByCorreo(const std::string& correo) = 0;
    virtual std::vector<UserRecord> usersWithoutRole() = 0;
    virtual std::optional<UserRecord> setRole(const std::string& id, const std::string& rol) = 0;
    virtual std::optional<UserRecord> rename(const std::string& id, const std::string& nombre) = 0;
    // Flips "estado"; switching an account off also ends all of its sessions.
    virtual std::optional<UserRecord> toggleActive(const std::string& id) = 0;
    virtual bool grantRoleByCorreo(const std::string& correo, const std::string& rol) = 0;

    // Sessions, found by the hash of their token. Only sessions of active accounts count.
    virtual void addSession(const std::string& tokenHash, const std::string& userId, std::int64_t expiresAtMs,
                            std::int64_t nowMs) = 0;
    virtual std::optional<UserRecord> userForSession(const std::string& tokenHash, std::int64_t nowMs) = 0;

    // Verification codes, one pending code per account. issueCode replaces the pending code unless
    // the last one is younger than the cooldown; then it stores nothing and returns the time left.
    virtual std::optional<std::int64_t> issueCode(const std::string& userId, const PendingCode& code,
                                                  std::int64_t cooldownMs) = 0;
    // Drops the code again if it is still the pending one (its mail could not be sent).
    virtual void withdrawCode(const std::string& userId, const std::string& codeHash) = 0;
    // Counts the attempt, and on a match marks the account verified and consumes the code.
    virtual CodeCheck checkCode(const std::string& userId, const std::string& codeHash, std::int64_t nowMs,
                                int maxAttempts) = 0;

    // Hosts.
    virtual void createHost(const HostRecord& host) = 0;
    virtual std::vector<HostRecord> hostsOf(const std::string& owner) = 0;
    virtual std::optional<HostRecord> hostById(const std::string& id) = 0;
    virtual std::optional<HostRecord> updateHost(const std::string& id, const HostFields& fields) = 0;
    virtual bool deleteHost(const std::string& id) = 0;

    // Small server settings that must outlive a restart.
    virtual std::optional<std::string> setting(const std::string& key) = 0;
    virtual void putSetting(const std::string& key, const std::string& value) = 0;
};

} // namespace server
