#include "FormBody.h"

#include "ApiError.h"
#include "FieldCheck.h"

#include <httplib.h>

namespace server {

FormBody FormBody::from(const httplib::Request& request)
{
    FormBody form;
    const std::string type = request.get_header_value("Content-Type");
    if (request.is_multipart_form_data()) {
        for (const auto& [name, part] : request.files) {
            if (!part.filename.empty()) {
                throw ApiError(400, "El campo \"" + name + "\" debe ser un texto, no un archivo");
            }
            form.m_fields.emplace(name, part.content);
        }
    } else if (type.rfind("application/x-www-form-urlencoded", 0) == 0) {
        for (const auto& [name, value] : request.params) {
            form.m_fields.emplace(name, value);
        }
    } else {
        throw ApiError(400, "Se esperaban campos de formulario (multipart/form-data)");
    }
    return form;
}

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
    return FieldCheck::decimal(key, found->second);
}

} // namespace server
