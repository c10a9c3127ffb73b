#pragma once

#include <cstdint>
#include <string>

struct pg_result;

namespace server {

// One statement's result, freed with it. Columns are read in text form; bytea columns are
// decoded from their hex form by bytes().
class PgResult {
public:
    explicit PgResult(pg_result* result) : m_result(result) {}
    ~PgResult();
    PgResult(PgResult&& other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    PgResult& operator=(PgResult&&) = delete;

    int rows() const;
    bool empty() const { return rows() == 0; }
    // Rows written by an INSERT, UPDATE or DELETE.
    std::int64_t changes() const;
    bool isNull(int row, int column) const;
    std::string text(int row, int column) const;
    std::int64_t integer(int row, int column) const;
    std::string bytes(int row, int column) const;

private:
    pg_result* m_result;
};

} // namespace server
