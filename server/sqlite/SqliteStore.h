#pragma once

#include "SqlitePool.h"
#include "store/Store.h"

#include <string>

namespace server {

// The embedded store: one SQLite file in WAL mode, a connection per concurrent request, every
// statement prepared with bound values, every multi-step change inside one transaction.
class SqliteStore : public Store {
public:
    // Opens (creating if needed) the file and migrates it to the current schema.
    explicit SqliteStore(const std::string& path);

    std::unique_ptr<StoreTransaction> begin() override;

    bool createUser(const UserRecord& user, const PendingCode& code) override;
    std::optional<UserRecord> userById(const std::string& id) override;
    std::optional<UserRecord> userByCorreo(const std::string& correo) override;
    std::vector<UserRecord> usersWithoutRole() override;
    std::optional<UserRecord> rename(const std::string& id, const std::string& nombre) override;
    bool grantRoleByCorreo(const std::string& correo, const std::string& rol) override;

    std::optional<SessionRecord> session(const std::string& tokenHash) override;

    void withdrawCode(const std::string& userId, const std::string& codeHash) override;

    void createHost(const HostRecord& host) override;
    std::vector<HostRecord> hostsOf(const std::string& owner) override;
    std::optional<HostRecord> hostById(const std::string& id) override;
    std::optional<HostRecord> updateHost(const std::string& id, const std::string& owner, const HostFields& fields,
                                         KeptFields keep) override;
    bool deleteHost(const std::string& id, const std::string& owner) override;
    bool resealHost(const std::string& id, const std::string& owner, const std::string& oldSealed,
                    const std::string& newSealed) override;

    std::optional<AttemptRecord> attempts(const std::string& key) override;
    void deleteAttempts(const std::string& key) override;

    std::optional<std::string> vaultOf(const std::string& userId) override;
    std::string keepVault(const std::string& userId, const std::string& wrapped) override;
    std::optional<std::string> setting(const std::string& key) override;
    void putSetting(const std::string& key, const std::string& value) override;

    RequestKeyBinding bindRequestKey(const std::string& owner, const std::string& requestKey, const std::string& hostId,
                                     std::int64_t nowMs, std::int64_t oldestMs) override;
    void requestKeyMade(const std::string& owner, const std::string& requestKey) override;
    std::int64_t hostCount(const std::string& owner) override;

private:
    // Updates one user row with a bound statement and reads it back, all in one transaction.
    std::optional<UserRecord> updateUser(const std::string& id, const char* sql, const std::string& value);

    SqlitePool m_pool;
};

} // namespace server
