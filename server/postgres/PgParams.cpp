/*
 * Collects bound values in three parallel vectors, so each append adds one value, one length and
 * one format code: 0 for text, 1 for binary.
 */
#include "PgParams.h"

namespace server {

PgParams& PgParams::text(std::string_view value)
{
    m_values.emplace_back(value);
    m_lengths.push_back(static_cast<int>(value.size()));
    m_formats.push_back(0);
    return *this;
}

PgParams& PgParams::integer(std::int64_t value)
{
    return text(std::to_string(value));
}

PgParams& PgParams::bytes(std::string_view value)
{
    m_values.emplace_back(value);
    m_lengths.push_back(static_cast<int>(value.size()));
    m_formats.push_back(1);
    return *this;
}

// The pointers borrow from m_values, so they dangle once another value is appended.
std::vector<const char*> PgParams::values() const
{
    std::vector<const char*> pointers;
    pointers.reserve(m_values.size());
    for (const std::string& value : m_values) {
        pointers.push_back(value.data());
    }
    return pointers;
}

} // namespace server
