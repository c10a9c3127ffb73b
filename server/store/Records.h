#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    // Moves on with every change to the account's hosts, whoever makes it: the database counts
    // them itself (triggers on the hosts table). Read with the session only; 0 elsewhere.
    std::int64_t hostsVersion = 0;
};

struct HostFields {
    std::string nombre;
    std::string usuario;
    std::string direccionip;
    std::int64_t port = 22;
    std::string sealedPassword;
    // 1: sealed without associated data (older rows); 2: bound to the host's id and owner; 3:
    // sealed by the client with the account's vault key, kept as the client sent it.
    int sealVersion = 2;
    std::string img;
    // The SSH sign-in methods the host uses, in the client's names; empty for the password alone
    // (and for every host saved before hosts could say).
    std::vector<std::string> metodosAuth;
    // Ids of the owner's hosts this one is reached through, first hop first; empty for a direct
    // connection (and for every host saved before hosts could say).
    std::vector<std::string> saltos;
};

// What a host change leaves as stored rather than writing it from the change.
struct KeptFields {
    bool metodosAuth = false;
    bool saltos = false;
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

// A stored session with its account. A renewal keeps `signedInAt` of the sign-in it descends from.
struct SessionRecord {
    std::string tokenHash;
    std::string userId;
    std::int64_t expiresAtMs = 0;
    std::int64_t signedInAtMs = 0;
    // Read with the session; filled with the account's hostsVersion.
    UserRecord user;
};

// An account's spent wrong codes: failures in the current budget, budgets spent so far, and until
// when the account waits (0: it does not).
struct CodeBudgetRecord {
    std::int64_t failures = 0;
    std::int64_t lockouts = 0;
    std::int64_t lockedUntilMs = 0;
};

// Failed attempts counted under one key; a row goes once no failure came for a while and no wait
// is running (`forgetAtMs`).
struct AttemptRecord {
    std::int64_t failures = 0;
    std::int64_t lockedUntilMs = 0;
    std::int64_t lastFailureMs = 0;
    std::int64_t forgetAtMs = 0;
};

// What a creation's key stands for: the id of the host it makes, and whether that host was made
// (it may have been deleted since).
struct RequestKeyBinding {
    std::string hostId;
    bool made = false;
};

} // namespace server
