#include "StoreFactory.h"

#include "postgres/PgStore.h"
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
    return password ? password : "";
}

std::unique_ptr<Store> StoreFactory::open(const std::string& db, std::size_t connections)
{
    if (isPostgres(db)) {
        return std::make_unique<PgStore>(db, passwordFromEnvironment(), connections);
    }
    const std::filesystem::path parent = std::filesystem::path(db).parent_path();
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
    // scheme://user:password@host...: the password is what lies between the first ':' after the
    // scheme and the '@' of the authority.
    const std::size_t start = db.find("://") + 3;
    const std::size_t authorityEnd = db.find_first_of("/?", start);
    const std::size_t at = db.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at == std::string::npos || at < start) {
        return db;
    }
    const std::size_t colon = db.find(':', start);
    if (colon == std::string::npos || colon > at) {
        return db;
    }
    return db.substr(0, colon + 1) + "***" + db.substr(at);
}

} // namespace server
