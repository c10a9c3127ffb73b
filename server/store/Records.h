#pragma once

#include <cstdint>
#include <string>

namespace server {

// Rows as the services see them. Secrets arrive here already transformed: an Argon2id string for
// the account password, a keyed hash for codes and tokens, a sealed box for host passwords.

struct UserRecord {
    std::string id;
    std::string nombre;
    std::string correo;
    std::string passwordHash;
    std::string rol;
    bool estado = true;
    bool verificado = false;
    std::int64_t createdAtMs = 0;
    std::int64_t version = 0;
};

struct HostFields {
    std::string nombre;
    std::string usuario;
    std::string direccionip;
    std::int64_t port = 22;
    std::string sealedPassword;
    std::string img;
};

struct HostRecord {
    std::string id;
    std::string owner;
    HostFields fields;
    bool estado = true;
    std::int64_t createdAtMs = 0;
    std::int64_t version = 0;
};

struct PendingCode {
    std::string codeHash;
    std::int64_t createdAtMs = 0;
    std::int64_t expiresAtMs = 0;
};

enum class CodeCheck { Verified, NoCode, Expired, TooManyAttempts, WrongCode };

} // namespace server
