#pragma once

#include <stdexcept>
#include <string>

namespace server {

// A failed SQLite call. The message carries SQLite's own text, never a bound value, so it is safe
// to log. `constraint()` tells a broken UNIQUE/FOREIGN KEY rule apart from a real failure.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& what) : std::runtime_error(what), m_code(code) {}

    int code() const { return m_code; }
    bool constraint() const;

    // Throws StoreUnavailable when `code` says the database stayed locked past the busy timeout,
    // a SqliteError otherwise.
    [[noreturn]] static void raise(int code, const std::string& what);

private:
    int m_code;
};

} // namespace server
