/*
 * Reads a libpq result cell by cell and converts its text form into strings, integers and raw
 * bytes. The row and column must exist in the result.
 */
#include "PgResult.h"

#include "PgError.h"

#include <libpq-fe.h>

#include <cstdlib>

namespace server {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

PgResult::~PgResult()
{
    // After a move m_result is null, which PQclear accepts.
    PQclear(m_result);
}

int PgResult::rows() const
{
    return PQntuples(m_result);
}

std::int64_t PgResult::changes() const
{
    const char* count = PQcmdTuples(m_result);
    // PQcmdTuples gives an empty string for statements that have no row count; that reads as 0.
    return count && *count ? std::strtoll(count, nullptr, 10) : 0;
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column) != 0;
}

std::string PgResult::text(int row, int column) const
{
    return std::string(PQgetvalue(m_result, row, column), static_cast<std::size_t>(PQgetlength(m_result, row, column)));
}

std::int64_t PgResult::integer(int row, int column) const
{
    // A NULL cell arrives as an empty string and so reads as 0; use isNull() to tell them apart.
    return std::strtoll(PQgetvalue(m_result, row, column), nullptr, 10);
}

std::string PgResult::bytes(int row, int column) const
{
    // Text results give bytea as "\x" followed by two hex digits a byte (the server's default
    // bytea_output, which the connection sets explicitly).
    const char* value = PQgetvalue(m_result, row, column);
    const std::size_t length = static_cast<std::size_t>(PQgetlength(m_result, row, column));
    // A NULL or empty cell has length 0 and throws here, while an empty bytea is "\x" and gives an
    // empty string.
    if (length < 2 || value[0] != '\\' || value[1] != 'x' || length % 2 != 0) {
        throw PgError("XX000", "bytea value not in hex form");
    }
    std::string out;
    out.reserve((length - 2) / 2);
    for (std::size_t i = 2; i < length; i += 2) {
        const int high = hexValue(value[i]);
        const int low = hexValue(value[i + 1]);
        if (high < 0 || low < 0) {
            throw PgError("XX000", "bytea value not in hex form");
        }
        // For "\x4a", high is 4 and low is 10, giving the byte 74.
        out.push_back(static_cast<char>(high * 16 + low));
    }
    return out;
}

} // namespace server
