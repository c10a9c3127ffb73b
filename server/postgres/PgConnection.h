#pragma once

#include "PgParams.h"
#include "PgResult.h"

#include <string>
#include <unordered_map>

struct pg_conn;

namespace server {

// One libpq connection. Every statement with values is prepared on this connection the first
// time it runs and reused afterwards; values are always bound, never put into the SQL text.
class PgConnection {
public:
    // `url` is a postgresql:// URL or a libpq "key=value" string; a non-empty `password` is used
    // instead of one in the URL. Throws StoreUnavailable when the server cannot be reached.
    PgConnection(const std::string& url, const std::string& password);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    PgResult run(const std::string& sql, const PgParams& params = {});
    // SQL without values, possibly several statements (schema steps, BEGIN/COMMIT).
    void exec(const std::string& sql);
    // False once the connection is lost: the pool then drops it instead of handing it out again.
    bool healthy() const;

private:
    pg_conn* m_connection = nullptr;
    std::unordered_map<std::string, std::string> m_prepared;
};

} // namespace server
