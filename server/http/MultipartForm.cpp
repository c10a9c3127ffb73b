/*
 * Splits a multipart/form-data body into named parts held in memory. A caller takes the boundary
 * from the content type with boundaryOf and hands it with the body to parse, which walks from
 * delimiter to delimiter and gives the bytes in between to part. Header parameters are split by
 * Beast and unquoted here. One part that cannot be read discards the whole form, so a caller never
 * gets some of the parts.
 */
#include "MultipartForm.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/rfc7230.hpp>

namespace server {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string unquoted(std::string_view value)
{
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        return std::string(value);
    }
    std::string out;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        // A backslash is dropped and the character after it kept, so "a\"b" gives a"b. The bound
        // keeps the closing quote from being taken as the escaped character.
        if (value[i] == '\\' && i + 2 < value.size()) {
            ++i;
        }
        out.push_back(value[i]);
    }
    return out;
}

} // namespace

std::optional<std::string> MultipartForm::parameter(std::string_view header, std::string_view name)
{
    // Beast's reader of "value; name=value; ..." lists, quoted strings included.
    const boost::beast::http::param_list params(boost::beast::string_view(header.data(), header.size()));
    for (const auto& [key, value] : params) {
        if (boost::beast::iequals(key, boost::beast::string_view(name.data(), name.size()))) {
            return unquoted(std::string_view(value.data(), value.size()));
        }
    }
    return std::nullopt;
}

std::optional<std::string> MultipartForm::boundaryOf(std::string_view contentType)
{
    const auto semicolon = contentType.find(';');
    if (semicolon == std::string_view::npos ||
        !boost::beast::iequals(trimmed(contentType.substr(0, semicolon)), "multipart/form-data")) {
        return std::nullopt;
    }
    // The text is passed from the semicolon on, because Beast's list expects one before each
    // parameter.
    auto boundary = parameter(contentType.substr(semicolon), "boundary");
    // 70 characters is the longest boundary RFC 2046 allows.
    if (!boundary || boundary->empty() || boundary->size() > 70) {
        return std::nullopt;
    }
    return boundary;
}

std::optional<MultipartForm::Part> MultipartForm::part(std::string_view bytes)
{
    const auto headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        return std::nullopt;
    }
    Part part;
    bool named = false;
    // Keeps the line break of the last header, so the search below finds one for every line. A
    // part without headers leaves one empty line, which has no colon and is refused.
    std::string_view head = bytes.substr(0, headEnd + 2);
    while (!head.empty()) {
        const auto lineEnd = head.find("\r\n");
        const std::string_view line = head.substr(0, lineEnd);
        head.remove_prefix(lineEnd + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        if (!boost::beast::iequals(trimmed(line.substr(0, colon)), "Content-Disposition")) {
            continue;
        }
        const std::string_view value = trimmed(line.substr(colon + 1));
        const auto semicolon = value.find(';');
        if (semicolon == std::string_view::npos ||
            !boost::beast::iequals(trimmed(value.substr(0, semicolon)), "form-data")) {
            return std::nullopt;
        }
        auto name = parameter(value.substr(semicolon), "name");
        if (!name) {
            return std::nullopt;
        }
        part.name = std::move(*name);
        part.filename = parameter(value.substr(semicolon), "filename");
        named = true;
    }
    if (!named) {
        return std::nullopt;
    }
    part.content = std::string(bytes.substr(headEnd + 4));
    return part;
}

std::optional<std::vector<MultipartForm::Part>> MultipartForm::parse(std::string_view body, std::string_view boundary)
{
    const std::string delimiter = "--" + std::string(boundary);
    // The first delimiter may follow a preamble; every later one starts a line.
    auto at = body.find(delimiter);
    // At offset 1 there is no room for a line break, and at - 2 would wrap around.
    if (at == std::string_view::npos || (at != 0 && (at < 2 || body.substr(at - 2, 2) != "\r\n"))) {
        return std::nullopt;
    }
    std::vector<Part> parts;
    const std::string next = "\r\n" + delimiter;
    for (;;) {
        at += delimiter.size();
        // The closing delimiter ends the form and whatever follows it is ignored. A body with only
        // this delimiter gives an empty list, not a failure.
        if (body.substr(at, 2) == "--") {
            return parts;
        }
        // Transport padding may follow a delimiter before its line break.
        while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) {
            ++at;
        }
        if (body.substr(at, 2) != "\r\n") {
            return std::nullopt;
        }
        at += 2;
        // The line break before a delimiter belongs to the delimiter, so it stays out of the
        // part's content.
        const auto end = body.find(next, at);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        auto found = part(body.substr(at, end - at));
        if (!found) {
            return std::nullopt;
        }
        parts.push_back(std::move(*found));
        // Steps over the line break only, since the loop's top skips the delimiter itself: with
        // boundary "X" and end at 40, at becomes 42 here and 45 there.
        at = end + 2;
    }
}

} // namespace server
