/*
 * Converts between a list of names and its comma-joined column text, keeping the order; split()
 * undoes joined() for non-empty names without commas.
 */
#include "AuthMethodsColumn.h"

namespace server {

std::string AuthMethodsColumn::joined(const std::vector<std::string>& methods)
{
    std::string column;
    for (const std::string& method : methods) {
        if (!column.empty()) {
            column.push_back(',');
        }
        column += method;
    }
    return column;
}

std::vector<std::string> AuthMethodsColumn::split(const std::string& column)
{
    std::vector<std::string> methods;
    std::size_t start = 0;
    while (start < column.size()) {
        auto end = column.find(',', start);
        if (end == std::string::npos) {
            end = column.size();
        }
        // Skips empty pieces, so "a,,b," gives a and b, and an empty column gives an empty list.
        if (end > start) {
            methods.push_back(column.substr(start, end - start));
        }
        start = end + 1;
    }
    return methods;
}

} // namespace server
