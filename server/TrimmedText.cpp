/*
 * Cuts blanks from both ends by searching for the outermost other characters; empty or all-blank
 * text gives an empty string.
 */
#include "TrimmedText.h"

namespace server {

std::string TrimmedText::of(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace server
