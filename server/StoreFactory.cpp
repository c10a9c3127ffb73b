/*
 * Picks the store from the prefix of the db value: a PostgreSQL URL opens PgStore with the
 * password from the environment, and anything else is a SQLite path whose parent folders are
 * created first.
 */
#include "StoreFactory.h"

#include "postgres/PgStore.h"
#include "SecretMask.h"
#include "sqlite/SqliteStore.h"

#include <cstdlib>
#include <filesystem>

namespace server {

bool StoreFactory::isPostgres(const std::string& db)
{
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::string StoreFactory::passwordFromEnvironment()
{
    const char* password = std::getenv(passwordVariable);
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    return password ? password : "";
}

std::unique_ptr<Store> StoreFactory::open(const std::string& db, std::size_t connections)
{
    if (isPostgres(db)) {
        return std::make_unique<PgStore>(db, passwordFromEnvironment(), connections);
    }
    const std::filesystem::path parent = std::filesystem::path(db).parent_path();
    // A bare name such as "data.db" has no parent, so there is no folder to create.
    if (!parent.empty()) {
        std::filesystem::create_directories(parent);
    }
    return std::make_unique<SqliteStore>(db);
}

std::string StoreFactory::describe(const std::string& db)
{
    if (!isPostgres(db)) {
        return db;
    }
    return SecretMask::masked(db);
}

} // namespace server
