// The server's readers of request bodies on any bytes: a JSON body, a URL-encoded form, a
// multipart form, and the field checks under them. They refuse with ApiError (anything else escaping is a crash here),
// and what they accept is what the checks promise: valid UTF-8 within its length, whole numbers
// that read back as their text.
#include "http/ApiError.h"
#include "http/FieldCheck.h"
#include "http/FormBody.h"
#include "http/HttpRequest.h"
#include "http/JsonBody.h"
#include "http/MultipartForm.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace server;

namespace {

// Runs one input through the request-body readers and aborts through fail as soon as an accepted
// value breaks its promise, which libFuzzer reports as a crash. The entry point hands the same
// bytes to json, urlEncoded and multipart, then to the bare field checks. The two form paths meet
// in readForm, which, like json, passes the texts it gets to checkText. Nothing is carried over
// from one input to the next.
[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

// nlohmann's strict writer as the second opinion on UTF-8.
bool strictUtf8(const std::string& text)
{
    // Building the json value takes the bytes as they are; it is dump(), strict by default, that
    // throws type_error on invalid UTF-8.
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

// The limit counts bytes, not characters: 17 two-byte letters make 34 bytes and break a limit of
// 32. Callers must pass the limit they gave the reader.
void checkText(const std::string& text, std::size_t maxBytes, const char* where)
{
    if (text.size() > maxBytes)
        fail(std::string(where) + ": a text longer than its limit was accepted");
    if (!FieldCheck::isUtf8(text) || !strictUtf8(text))
        fail(std::string(where) + ": a text that is not UTF-8 was accepted");
}

void checkDecimal(const std::string& text)
{
    std::int64_t expected = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, expected);
    const std::size_t digits = text.size() - (!text.empty() && text[0] == '-' ? 1 : 0);
    // from_chars takes a leading minus but no plus or blanks, and stop == end rules out trailing
    // bytes. The sign is not a digit: "-123456789012345" has 15 digits and must be accepted, while
    // "1234567890123456" has 16 and must be refused although it fits in int64.
    const bool plain = error == std::errc() && stop == end && !text.empty() && text[0] != '+' && digits <= 15;
    try {
        const std::int64_t number = FieldCheck::decimal("n", text);
        if (!plain || number != expected)
            fail("decimal accepted \"" + text + "\" as " + std::to_string(number));
    } catch (const ApiError&) {
        if (plain)
            fail("decimal refused \"" + text + "\"");
    }
}

std::string percentEncoded(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // As unsigned char, byte 0xE9 gives the indexes 14 and 9, hence "%E9"; a negative char
        // would index outside the table.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z')) {
            out.push_back(c);
        } else {
            out += {'%', hex[b >> 4], hex[b & 15]};
        }
    }
    return out;
}

void readForm(const FormBody& form)
{
    for (const char* key : {"nombre", "rol", "password", "", "port"}) {
        // Separate try blocks, so that a key refused as a text is still read as an integer.
        try {
            checkText(form.text(key, 32), 32, "form");
        } catch (const ApiError&) {
        }
        try {
            (void)form.integer(key);
        } catch (const ApiError&) {
        }
    }
}

void urlEncoded(const std::string& body)
{
    const auto fields = FormBody::urlEncodedFields(body);
    std::string again;
    for (const auto& [name, value] : fields) {
        if (name.empty() && value.empty())
            continue; // "=" alone: nothing to write back
        // The separator depends on what is already written, so a skipped pair leaves no stray "&":
        // (a, 1), ("", ""), (b, space) becomes "a=1&b=%20".
        again += (again.empty() ? "" : "&") + percentEncoded(name) + "=" + percentEncoded(value);
    }
    auto reread = FormBody::urlEncodedFields(again);
    std::erase_if(reread, [](const auto& field) { return field.first.empty() && field.second.empty(); });
    auto expected = fields;
    std::erase_if(expected, [](const auto& field) { return field.first.empty() && field.second.empty(); });
    if (reread != expected)
        fail("a URL-encoded form does not read back from its own encoding");

    HttpRequest request;
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.body = body;
    // There is no try here: an ApiError from building the form would leave the entry point and
    // count as a crash, unlike in multipart, where a 400 is allowed.
    readForm(FormBody::from(request));
}

// The same bytes as a multipart form: what the parser takes is made of the body's own bytes.
void multipart(const std::string& body)
{
    const auto parts = MultipartForm::parse(body, "b");
    if (parts) {
        // Names and contents are separate stretches of the body, so a sum above its size means
        // that bytes were taken twice or made up.
        std::size_t content = 0;
        for (const MultipartForm::Part& part : *parts)
            content += part.content.size() + part.name.size();
        if (content > body.size())
            fail("a multipart form read more than its body");
    }
    HttpRequest request;
    request.headers.emplace_back("Content-Type", "multipart/form-data; boundary=b");
    request.body = body;
    try {
        readForm(FormBody::from(request));
    } catch (const ApiError& refusal) {
        // readForm catches the refusals of single fields, so one that arrives here comes from
        // building the form.
        if (refusal.status() != 400)
            fail("a form refused with another status than 400");
    }
}

void json(const std::string& bytes)
{
    // The lambda initialises body straight from parse and still checks the status of a refusal.
    // Its rethrow leaves json altogether, so the keys below are read only from a body that parsed.
    JsonBody body = [&] {
        try {
            return JsonBody::parse(bytes);
        } catch (const ApiError& refusal) {
            if (refusal.status() != 400)
                fail("a body refused with another status than 400");
            throw;
        }
    }();
    for (const char* key : {"nombre", "correo", "password", "port", "codigoVerificacion", "", "a"}) {
        try {
            checkText(body.text(key, 16), 16, "json");
        } catch (const ApiError&) {
        }
        try {
            if (const auto text = body.optionalText(key, 64))
                checkText(*text, 64, "json");
        } catch (const ApiError&) {
        }
        try {
            (void)body.integer(key);
        } catch (const ApiError&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        json(bytes);
    } catch (const ApiError&) {
    }
    urlEncoded(bytes);
    multipart(bytes);
    // 24 bytes reach past both the 15-digit limit and the int64 range.
    checkDecimal(bytes.substr(0, 24));
    if (FieldCheck::isUtf8(bytes) != strictUtf8(bytes))
        fail("isUtf8 and the JSON writer disagree");
    const std::string trimmed = FieldCheck::trimmed(bytes);
    // find shows that the result is an unbroken piece of the input. For " a b\n", "a b" passes,
    // inner blank included, while "a b\n" fails on its last character. front() and back() need a
    // text that is not empty, hence the guard.
    if (bytes.find(trimmed) == std::string::npos ||
        (!trimmed.empty() && (std::string(" \t\r\n").find(trimmed.front()) != std::string::npos ||
                              std::string(" \t\r\n").find(trimmed.back()) != std::string::npos)))
        fail("trimmed left blanks or changed the text");
    return 0;
}
