#include "PgConnection.h"

#include "PgError.h"
#include "store/StoreUnavailable.h"

#include <libpq-fe.h>

#include <array>

namespace server {

namespace {

// The server's primary message only: its DETAIL line may quote the values of a row.
PgError errorOf(const PGresult* result, PGconn* connection)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string text = primary ? primary : PQerrorMessage(connection);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return PgError(state ? state : "08006", "PostgreSQL: " + text);
}

// Class 08 (connection exception), the server shutting down or starting up, and no connection
// slot free: the database is out of reach for now, whatever the statement was.
bool unreachable(const PgError& error, PGconn* connection)
{
    const std::string& state = error.state();
    return PQstatus(connection) != CONNECTION_OK || state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" ||
           state == "57P03" || state == "53300";
}

PgResult checked(PGresult* result, PGconn* connection)
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        return PgResult(result);
    }
    PgError error = errorOf(result, connection);
    PQclear(result);
    if (unreachable(error, connection)) {
        throw StoreUnavailable(error.what());
    }
    throw error;
}

} // namespace

PgConnection::PgConnection(const std::string& url, const std::string& password)
{
    std::array<const char*, 4> keys{"dbname", "application_name", nullptr, nullptr};
    std::array<const char*, 4> values{url.c_str(), "sshdesk-server", nullptr, nullptr};
    if (!password.empty()) {
        keys[2] = "password";
        values[2] = password.c_str();
    }
    m_connection = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!m_connection || PQstatus(m_connection) != CONNECTION_OK) {
        std::string text = m_connection ? PQerrorMessage(m_connection) : "out of memory";
        while (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        PQfinish(m_connection);
        m_connection = nullptr;
        throw StoreUnavailable("cannot connect to PostgreSQL: " + text);
    }
    // Timestamps are stored as numbers and text as UTF-8; nothing here depends on the server's
    // locale or time zone, but bytea must come back in the hex form PgResult reads.
    // Notices ("already exists, skipping") are not for the server's log.
    exec("SET bytea_output = 'hex'; SET client_encoding = 'UTF8'; SET client_min_messages = 'warning'");
}

PgConnection::~PgConnection()
{
    PQfinish(m_connection);
}

PgResult PgConnection::run(const std::string& sql, const PgParams& params)
{
    auto found = m_prepared.find(sql);
    if (found == m_prepared.end()) {
        const std::string name = "s" + std::to_string(m_prepared.size() + 1);
        checked(PQprepare(m_connection, name.c_str(), sql.c_str(), params.size(), nullptr), m_connection);
        found = m_prepared.emplace(sql, name).first;
    }
    const std::vector<const char*> values = params.values();
    return checked(PQexecPrepared(m_connection, found->second.c_str(), params.size(), values.data(), params.lengths(),
                                  params.formats(), 0),
                   m_connection);
}

void PgConnection::exec(const std::string& sql)
{
    checked(PQexec(m_connection, sql.c_str()), m_connection);
}

bool PgConnection::healthy() const
{
    return PQstatus(m_connection) == CONNECTION_OK && PQtransactionStatus(m_connection) == PQTRANS_IDLE;
}

} // namespace server
