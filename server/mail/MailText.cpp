/*
 * Builds the full text of a mail from its fields: headers in a fixed order, a blank line, then the
 * body with its line ends normalised. The caller chooses whether the subject goes through the
 * header encoder.
 */
#include "MailText.h"

#include <sodium.h>

#include <ctime>
#include <vector>

namespace server {

std::string MailText::encodeHeaderWord(const std::string& text)
{
    bool ascii = true;
    for (const unsigned char c : text) {
        // Control characters count as non-ASCII here, so a line break in the subject is encoded
        // and cannot start a new header line.
        if (c >= 0x80 || c < 0x20) {
            ascii = false;
        }
    }
    if (ascii) {
        return text;
    }
    // The length includes the terminating zero, which lets the buffer be read as a C string below.
    // "é" (C3 A9) becomes "=?UTF-8?B?w6k=?=".
    std::vector<char> encoded(sodium_base64_encoded_len(text.size(), sodium_base64_VARIANT_ORIGINAL));
    sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    return "=?UTF-8?B?" + std::string(encoded.data()) + "?=";
}

std::string MailText::render(const MailMessage& message, const std::string& from, Subject subject)
{
    char date[64];
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // UTC, to match the literal +0000 in the format.
    gmtime_r(&now, &parts);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &parts);

    std::string text;
    text += "Date: " + std::string(date) + "\r\n";
    text += "From: " + from + "\r\n";
    text += "To: " + message.to + "\r\n";
    text += "Subject: " + (subject == Subject::Encoded ? encodeHeaderWord(message.subject) : message.subject) + "\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: 8bit\r\n";
    text += "\r\n";
    for (const char c : message.body) {
        // Every "\n" becomes CRLF and every "\r" is dropped, so "a\r\nb\n" and "a\nb\n" give the
        // same text.
        if (c == '\n') {
            text += "\r\n";
        } else if (c != '\r') {
            text.push_back(c);
        }
    }
    // An empty body adds nothing, because the text then already ends with the blank line.
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) {
        text += "\r\n";
    }
    return text;
}

} // namespace server
