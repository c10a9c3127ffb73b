#pragma once

#include <algorithm>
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
    // 1: sealed without associated data (older rows); 2: bound to the host's id and owner.
    int sealVersion = 2;
    std::string img;
    // The SSH sign-in methods the host uses, in the client's names; empty for the password alone
    // (and for every host saved before hosts could say).
    std::vector<std::string> metodosAuth;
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

// How many wrong codes an account may try before it must wait, and how long. The budget belongs
// to the account, not to one code: asking for a new code does not refill it.
struct CodeBudget {
    int attempts = 5;
    std::int64_t firstLockMs = 5LL * 60 * 1000;
    std::int64_t maxLockMs = 24LL * 3600 * 1000;

    // The wait after the n-th spent budget: doubling from the first wait, never past the longest.
    std::int64_t lockFor(std::int64_t lockouts) const
    {
        std::int64_t wait = firstLockMs;
        for (std::int64_t i = 1; i < lockouts && wait < maxLockMs; ++i) {
            wait *= 2;
        }
        return std::min(wait, maxLockMs);
    }
};

struct CodeOutcome {
    CodeCheck check = CodeCheck::NoCode;
    // TooManyAttempts: how long the account still has to wait.
    std::int64_t waitMs = 0;
};

// Session timing. A renewal keeps the time of the sign-in it descends from, so no chain of
// renewals outlives `lifetimeMs` after the password (or code) was given; the token it replaces
// keeps working for `graceMs` only, for requests (or other windows) already on their way with it.
struct SessionPolicy {
    std::int64_t ttlMs = 7LL * 24 * 3600 * 1000;
    std::int64_t lifetimeMs = 30LL * 24 * 3600 * 1000;
    std::int64_t graceMs = 30LL * 1000;
};

// Failed attempts counted under one key (an account, a client address, or both). The first
// `freeFailures` cost nothing; each further failure makes the key wait, doubling from `firstLockMs`
// up to `maxLockMs`. A key with no failure for `forgetAfterMs` starts afresh.
struct AttemptRule {
    int freeFailures = 5;
    std::int64_t firstLockMs = 30 * 1000;
    std::int64_t maxLockMs = 5 * 60 * 1000;
    std::int64_t forgetAfterMs = 15 * 60 * 1000;

    // The wait that the `failures`-th failure in a row starts; 0 while failures are still free.
    std::int64_t waitAfter(std::int64_t failures) const
    {
        if (failures < freeFailures) {
            return 0;
        }
        std::int64_t wait = firstLockMs;
        for (std::int64_t i = freeFailures; i < failures && wait < maxLockMs; ++i) {
            wait *= 2;
        }
        return std::min(wait, maxLockMs);
    }
};

// What a creation's key stands for: the id of the host it makes, and whether that host was made
// (it may have been deleted since).
struct RequestKeyBinding {
    std::string hostId;
    bool made = false;
};

// Outcome of an administrative change that must keep at least one active developer.
enum class AdminChange { Done, NotFound, LastDeveloper, CallerNotDeveloper };

struct UserChange {
    AdminChange outcome = AdminChange::NotFound;
    std::optional<UserRecord> user;
};

} // namespace server
