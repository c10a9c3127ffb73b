#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Values bound to one statement, in order ($1, $2, ...). Text and numbers travel as text and take
// the type the statement gives them; bytes travel in binary, so no escaping ever happens here.
class PgParams {
public:
    PgParams& text(std::string_view value);
    PgParams& integer(std::int64_t value);
    PgParams& bytes(std::string_view value);

    int size() const { return static_cast<int>(m_values.size()); }
    std::vector<const char*> values() const;
    const int* lengths() const { return m_lengths.data(); }
    const int* formats() const { return m_formats.data(); }

private:
    std::vector<std::string> m_values;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
};

} // namespace server
