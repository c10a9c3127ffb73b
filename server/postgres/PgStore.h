#pragma once

#include "PgPool.h"
#include "store/Store.h"

#include <string>

namespace server {

// The shared store: one PostgreSQL database that several server instances use at once. Every
// statement is prepared with bound values, every multi-step change runs in one transaction, and
// where the SQLite store relies on its single writer, row locks (or one advisory lock for
// administrator changes) give the same guarantees between instances.
class PgStore : public Store {
public:
    // Connects (the URL may leave the password to `password`) and migrates the database to the
    // current schema. Throws StoreUnavailable when the database cannot be reached.
    PgStore(const std::string& url, const std::string& password, std::size_t maxConnections);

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

    // For copying another store's rows in with their ids and order kept (the migrate command).
    PgPool& pool() { return m_pool; }

private:
    PgPool m_pool;
};

} // namespace server
