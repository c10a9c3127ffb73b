#include "RequestFrame.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace server {

namespace {

RequestFrame refused(int status)
{
    RequestFrame frame;
    frame.kind = RequestFrame::Kind::Refused;
    frame.status = status;
    return frame;
}

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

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

std::optional<std::size_t> decimal(std::string_view text)
{
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    std::size_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

std::size_t lineCount(std::string_view text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

RequestFrame RequestFrame::inspect(std::string_view input, const Limits& limits)
{
    const std::size_t headEnd = input.find("\r\n\r\n");
    if (headEnd == std::string_view::npos) {
        // Refuse as soon as the limit is passed instead of waiting for the end of a head that
        // would be refused anyway: a client cannot make the server hold more than the limit.
        if (input.size() > limits.maxHeadBytes || lineCount(input) > limits.maxHeaders + 1) {
            return refused(431);
        }
        return {};
    }
    const std::size_t headBytes = headEnd + 4;
    if (headBytes > limits.maxHeadBytes) {
        return refused(431);
    }
    const std::string_view head = input.substr(0, headBytes);
    // The request line and the blank line end in line breaks too.
    if (lineCount(head) > limits.maxHeaders + 2) {
        return refused(431);
    }

    std::string forwarded;
    forwarded.reserve(headBytes);
    std::optional<std::size_t> contentLength;
    std::size_t lineStart = 0;
    bool requestLine = true;
    while (lineStart < headEnd + 2) {
        const std::size_t lineEnd = head.find("\r\n", lineStart);
        const std::string_view line = head.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        if (line.find('\0') != std::string_view::npos || line.find('\n') != std::string_view::npos) {
            return refused(400);
        }
        if (requestLine) {
            requestLine = false;
            forwarded.append(line).append("\r\n");
            continue;
        }
        // Folded continuation lines are obsolete, and two readers could join them differently.
        if (line.empty() || line.front() == ' ' || line.front() == '\t') {
            return refused(400);
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            return refused(400);
        }
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (sameName(name, "Transfer-Encoding")) {
            // Only sized bodies are read: a chunked body next to a length is the classic way to
            // make two readers of one stream disagree, and the desktop client always sends a size.
            return refused(411);
        }
        if (sameName(name, "Content-Length")) {
            const auto length = decimal(value);
            if (!length || (contentLength && *contentLength != *length)) {
                return refused(400);
            }
            contentLength = length;
        }
        // Every answer is one whole JSON document: the library would cut even a refusal into the
        // byte ranges asked for, which no client of ours could read.
        if (sameName(name, "Expect") || sameName(name, "Range") || sameName(name, "If-Range")) {
            continue;
        }
        forwarded.append(line).append("\r\n");
    }
    forwarded.append("\r\n");

    const std::size_t bodyBytes = contentLength.value_or(0);
    if (bodyBytes > limits.maxBodyBytes) {
        return refused(413);
    }
    if (input.size() < headBytes + bodyBytes) {
        return {};
    }
    RequestFrame frame;
    frame.kind = Kind::Complete;
    frame.length = headBytes + bodyBytes;
    frame.request = std::move(forwarded);
    frame.request.append(input.substr(headBytes, bodyBytes));
    return frame;
}

} // namespace server
