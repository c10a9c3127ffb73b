/*
 * Checks text fields taken from requests and turns a bad one into an ApiError 400 whose Spanish
 * message quotes the field's key. The checks keep no state and the ones on values return nothing
 * when they pass, so a caller chains those it needs. Only the list checks depend on an order:
 * textList first turns JSON into strings, and authMethods or jumpHosts then judge what those
 * strings say.
 */
#include "FieldCheck.h"

#include "ApiError.h"
#include "TrimmedText.h"

#include <algorithm>
#include <array>

namespace server {

// Only builds the message and throws nothing, so the caller decides when absence is an error and
// raises the ApiError itself.
std::string FieldCheck::missing(std::string_view key)
{
    return "El campo \"" + std::string(key) + "\" es obligatorio";
}

void FieldCheck::length(std::string_view key, const std::string& value, std::size_t maxBytes)
{
    // Counts bytes, not characters: "ñ" in UTF-8 uses two of them. A value of exactly maxBytes
    // passes.
    if (value.size() > maxBytes) {
        throw ApiError(400, "El campo \"" + std::string(key) + "\" es demasiado largo");
    }
}

void FieldCheck::utf8(std::string_view key, const std::string& value)
{
    if (!isUtf8(value)) {
        throw ApiError(400, "El campo \"" + std::string(key) + "\" no es texto UTF-8 válido");
    }
}

std::int64_t FieldCheck::decimal(std::string_view key, const std::string& value)
{
    const std::string refusal = "El campo \"" + std::string(key) + "\" debe ser un número entero";
    std::size_t i = 0;
    // The empty test comes first, so value[0] is read only when there is a first character.
    const bool negative = !value.empty() && value[0] == '-';
    if (negative) {
        i = 1;
    }
    // Refuses "" and a lone "-", which leave no digits. Fifteen digits at most, leading zeros
    // included, keep the result within 999999999999999 either way, far inside int64, so neither
    // the multiplication below nor the final negation can overflow.
    if (i == value.size() || value.size() - i > 15) {
        throw ApiError(400, refusal);
    }
    std::int64_t number = 0;
    for (; i < value.size(); ++i) {
        if (value[i] < '0' || value[i] > '9') {
            throw ApiError(400, refusal);
        }
        // Builds the number from the left: "-42" gives 4, then 4 * 10 + 2 = 42, and the sign is
        // applied on return.
        number = number * 10 + (value[i] - '0');
    }
    return negative ? -number : number;
}

std::vector<std::string> FieldCheck::textList(std::string_view key, const nlohmann::json& value)
{
    const std::string refusal = "El campo \"" + std::string(key) + "\" debe ser una lista de textos";
    if (!value.is_array()) {
        throw ApiError(400, refusal);
    }
    std::vector<std::string> texts;
    texts.reserve(value.size());
    // One item that is not a string refuses the whole list; nothing is converted or skipped. An
    // empty array passes and gives an empty list.
    for (const nlohmann::json& item : value) {
        if (!item.is_string()) {
            throw ApiError(400, refusal);
        }
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

// An empty list passes. Names are compared exactly, so "Password" is refused.
void FieldCheck::authMethods(std::string_view key, const std::vector<std::string>& methods)
{
    static constexpr std::array<std::string_view, 3> known = {"publickey", "keyboard-interactive", "password"};
    const std::string field = "El campo \"" + std::string(key) + "\"";
    if (methods.size() > known.size()) {
        throw ApiError(400, field + " admite como mucho " + std::to_string(known.size()) + " métodos");
    }
    for (std::size_t i = 0; i < methods.size(); ++i) {
        if (std::find(known.begin(), known.end(), methods[i]) == known.end()) {
            throw ApiError(400, field + " solo admite \"publickey\", \"keyboard-interactive\" y \"password\"");
        }
        // Searches only the items before i; getting the end of that range back means no earlier
        // match. With {"password", "publickey", "password"}, i = 2 finds index 0 and the list is
        // refused.
        if (std::find(methods.begin(), methods.begin() + static_cast<std::ptrdiff_t>(i), methods[i]) !=
            methods.begin() + static_cast<std::ptrdiff_t>(i)) {
            throw ApiError(400, field + " repite el método \"" + methods[i] + "\"");
        }
    }
}

void FieldCheck::jumpHosts(std::string_view key, const std::vector<std::string>& ids)
{
    // Longer chains than this are no bastion set-up anyone runs; each hop is a session to keep up.
    constexpr std::size_t kMostHops = 8;
    constexpr std::size_t kLongestId = 64;
    const std::string field = "El campo \"" + std::string(key) + "\"";
    if (ids.size() > kMostHops) {
        throw ApiError(400, field + " admite como mucho " + std::to_string(kMostHops) + " saltos");
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string& id = ids[i];
        // Explicit ASCII ranges keep the test independent of the locale and refuse bytes of 0x80
        // and above, whether char is signed or not.
        const bool idLetters = std::all_of(id.begin(), id.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        });
        // The empty test is needed because all_of is true for an empty string.
        if (id.empty() || id.size() > kLongestId || !idLetters) {
            throw ApiError(400, field + " solo admite identificadores de conexión");
        }
        if (std::find(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(i), id) !=
            ids.begin() + static_cast<std::ptrdiff_t>(i)) {
            throw ApiError(400, field + " repite un salto");
        }
    }
}

bool FieldCheck::isUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t point = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte's high bits tell how many continuation bytes follow, and its low bits
        // begin the code point. A stray continuation byte (10xxxxxx) or a byte from 0xF8 up
        // matches no form and is refused.
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            point = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            point = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            point = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so this keeps the loop below inside the
        // text. A text ending in a lone 0xC3 has extra = 1 and is refused here.
        if (i + extra >= text.size()) {
            return false;
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: E2 82 AC starts at 0x2, becomes 0x82, then
            // 0x20AC.
            point = (point << 6) | (next & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
        static constexpr std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        // The table is indexed by extra, the least value that needs that length. C0 AF decodes to
        // 0x2F, below 0x80, and is refused.
        if (point < smallest[extra] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

std::string FieldCheck::trimmed(const std::string& text)
{
    return TrimmedText::of(text);
}

} // namespace server
