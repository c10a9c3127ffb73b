/*
 * Turns a form request into a map from field names to text, then hands out values checked through
 * FieldCheck. The Content-Type picks the parser, multipart or URL-encoded, and any other type is
 * refused. Reading starts with from(); the getters then look fields up by key, so a bad value is
 * refused only when its field is asked for.
 */
#include "FormBody.h"

#include "ApiError.h"
#include "FieldCheck.h"
#include "HttpRequest.h"
#include "JsonBody.h"
#include "MultipartForm.h"

#include <nlohmann/json.hpp>

namespace server {

namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, which decoded() uses as
// its test for a valid escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "+" is a space and "%XX" a byte; a "%" without two hex digits after it stays as it is.
std::string decoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            // "%C3" gives 12 * 16 + 3 = 195, one raw byte. The bytes may not form valid UTF-8;
            // text() checks that later.
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace

std::vector<std::pair<std::string, std::string>> FormBody::urlEncodedFields(std::string_view body)
{
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t start = 0;
    // The "<=" lets the last pair, which has no "&" after it, end the loop by moving start to size
    // + 1. Empty pairs, as in "a=1&&b=2", are skipped.
    while (start <= body.size()) {
        auto end = body.find('&', start);
        if (end == std::string_view::npos) {
            end = body.size();
        }
        const std::string_view pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const auto equals = pair.find('=');
            // Splitting comes before decoding, so "%26" and "%3D" stay part of a value. Only the
            // first "=" separates: "a=b=c" gives "a" and "b=c", while "a" alone gives an empty
            // value.
            fields.emplace_back(decoded(pair.substr(0, equals)),
                                equals == std::string_view::npos ? std::string() : decoded(pair.substr(equals + 1)));
        }
        start = end + 1;
    }
    return fields;
}

FormBody FormBody::from(const HttpRequest& request)
{
    FormBody form;
    const std::string type = request.header("Content-Type");
    if (const auto boundary = MultipartForm::boundaryOf(type)) {
        const auto parts = MultipartForm::parse(request.body, *boundary);
        if (!parts) {
            throw ApiError(400, "Petición mal formada");
        }
        for (const MultipartForm::Part& part : *parts) {
            // A part with an empty filename still counts as text; only a named file is refused.
            if (part.filename && !part.filename->empty()) {
                throw ApiError(400, "El campo \"" + part.name + "\" debe ser un texto, no un archivo");
            }
            // emplace leaves an existing key alone, so the first of several fields with the same
            // name wins, here and in the URL-encoded branch.
            form.m_fields.emplace(part.name, part.content);
        }
    } else if (type.rfind("application/x-www-form-urlencoded", 0) == 0) {
        // The body only: a field must not be filled from the address a link or a proxy log shows.
        for (const auto& [name, value] : urlEncodedFields(request.body)) {
            form.m_fields.emplace(name, value);
        }
    } else {
        throw ApiError(400, "Se esperaban campos de formulario (multipart/form-data)");
    }
    return form;
}

// Absent and empty differ: a missing field is refused, while an empty one passes and is returned
// as "".
std::string FormBody::text(std::string_view key, std::size_t maxBytes) const
{
    const auto found = m_fields.find(key);
    if (found == m_fields.end()) {
        throw ApiError(400, FieldCheck::missing(key));
    }
    FieldCheck::utf8(key, found->second);
    FieldCheck::length(key, found->second, maxBytes);
    return found->second;
}

std::int64_t FormBody::integer(std::string_view key) const
{
    const auto found = m_fields.find(key);
    if (found == m_fields.end()) {
        throw ApiError(400, FieldCheck::missing(key));
    }
    // Needs no UTF-8 or length check, since decimal() accepts nothing but a minus sign and up to
    // 15 digits.
    return FieldCheck::decimal(key, found->second);
}

std::optional<std::vector<std::string>> FormBody::optionalTextList(std::string_view key) const
{
    const auto found = m_fields.find(key);
    if (found == m_fields.end()) {
        return std::nullopt;
    }
    if (found->second.empty()) {
        return std::vector<std::string>{};
    }
    // Text that does not parse comes back as a discarded value, which is answered with the same
    // message textList() uses for JSON of the wrong kind.
    const nlohmann::json parsed = JsonBody::document(found->second);
    if (parsed.is_discarded()) {
        throw ApiError(400, "El campo \"" + std::string(key) + "\" debe ser una lista de textos");
    }
    return FieldCheck::textList(key, parsed);
}

} // namespace server
