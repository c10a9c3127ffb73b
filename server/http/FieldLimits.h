#pragma once

#include <cstddef>

namespace server {

// Upper bounds on stored texts, in bytes: generous for real use, small enough that no field can
// be used to fill the database.
struct FieldLimits {
    static constexpr std::size_t nombre = 200;
    static constexpr std::size_t correo = 254;
    static constexpr std::size_t password = 1024;
    static constexpr std::size_t code = 32;
    static constexpr std::size_t hostText = 255;
    // Room for a password the client sealed: its text grows by a third and a few bytes.
    static constexpr std::size_t hostPassword = 2048;
    static constexpr std::size_t vault = 1024;
    static constexpr std::size_t rol = 32;
};

} // namespace server
