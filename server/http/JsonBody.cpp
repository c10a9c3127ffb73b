#include "JsonBody.h"

#include "ApiError.h"
#include "FieldCheck.h"

namespace server {

nlohmann::json JsonBody::document(std::string_view text)
{
    // Nothing the API takes is more than a few levels deep; a body of nothing but brackets is
    // stopped at the first level past the limit instead of being built whole.
    const nlohmann::json::parser_callback_t depthCheck = [](int depth, nlohmann::json::parse_event_t event,
                                                            nlohmann::json&) {
        if (depth >= kMaxDepth && (event == nlohmann::json::parse_event_t::object_start ||
                                   event == nlohmann::json::parse_event_t::array_start)) {
            throw ApiError(400, "El JSON de la petición tiene demasiados niveles anidados");
        }
        return true;
    };
    return nlohmann::json::parse(text, depthCheck, false);
}

JsonBody JsonBody::parse(const std::string& body)
{
    nlohmann::json parsed = document(body);
    if (parsed.is_discarded()) {
        throw ApiError(400, "El cuerpo de la petición no es un JSON válido");
    }
    if (!parsed.is_object()) {
        throw ApiError(400, "El cuerpo de la petición debe ser un objeto JSON");
    }
    return JsonBody(std::move(parsed));
}

const nlohmann::json* JsonBody::find(std::string_view key) const
{
    const auto found = m_object.find(key);
    return found == m_object.end() ? nullptr : &*found;
}

std::string JsonBody::text(std::string_view key, std::size_t maxBytes) const
{
    auto value = optionalText(key, maxBytes);
    if (!value) {
        throw ApiError(400, FieldCheck::missing(key));
    }
    return *value;
}

std::optional<std::string> JsonBody::optionalText(std::string_view key, std::size_t maxBytes) const
{
    const nlohmann::json* value = find(key);
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        throw ApiError(400, "El campo \"" + std::string(key) + "\" debe ser un texto");
    }
    std::string text = value->get<std::string>();
    FieldCheck::length(key, text, maxBytes);
    return text;
}

std::int64_t JsonBody::integer(std::string_view key) const
{
    const nlohmann::json* value = find(key);
    if (!value || value->is_null()) {
        throw ApiError(400, FieldCheck::missing(key));
    }
    if (!value->is_number_integer()) {
        throw ApiError(400, "El campo \"" + std::string(key) + "\" debe ser un número entero");
    }
    // The parser stores non-negative integers as unsigned, so 9223372036854775808 lands here and
    // is refused instead of wrapping to a negative number; -5 takes the signed return below.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(INT64_MAX)) {
            throw ApiError(400, "El campo \"" + std::string(key) + "\" debe ser un número entero");
        }
        return static_cast<std::int64_t>(number);
    }
    return value->get<std::int64_t>();
}

std::optional<std::vector<std::string>> JsonBody::optionalTextList(std::string_view key) const
{
    const nlohmann::json* value = find(key);
    if (!value || value->is_null()) {
        return std::nullopt;
    }
    return FieldCheck::textList(key, *value);
}

} // namespace server
