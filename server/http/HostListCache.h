#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

// The host list answer of each account, as last written, under the account's hosts version (the
// count of changes the database keeps for it). An answer is reused only for the very version it
// was made from, so any change to the account's hosts, by this process or any other writer of the
// database, makes the next listing read the hosts again. Listing is the busiest route and changes
// are rare: reading, opening every sealed password and writing the JSON again for each request
// cost most of its time.
//
// The answers hold host passwords in the clear, as the server key held in the same memory can
// open every one of them anyway; they never leave memory.
class HostListCache {
public:
    explicit HostListCache(std::size_t maxAccounts = 1024) : m_maxAccounts(maxAccounts) {}

    // The answer made for this account at this version, or null.
    std::shared_ptr<const std::string> find(const std::string& owner, std::int64_t version) const;
    // `text` was made from hosts read after `version` was: never older than that version's hosts.
    void keep(const std::string& owner, std::int64_t version, std::string text);

private:
    struct Entry {
        std::int64_t version = 0;
        std::shared_ptr<const std::string> text;
    };

    std::size_t m_maxAccounts;
    mutable std::mutex m_lock;
    std::unordered_map<std::string, Entry> m_entries;
};

} // namespace server
