#pragma once

#include <string>
#include <vector>

namespace server {

// A host's sign-in methods (and its jump chain's host ids) as both stores keep them in one text
// column: the names joined by commas (the names are checked on the way in and never hold one).
// An empty list is NULL in the column, which is also what every row written before the column
// existed holds.
class AuthMethodsColumn {
public:
    static std::string joined(const std::vector<std::string>& methods);
    static std::vector<std::string> split(const std::string& column);
};

} // namespace server
