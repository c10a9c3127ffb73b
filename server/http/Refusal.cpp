#include "Refusal.h"

#include "ApiRouter.h"
#include "JsonShapes.h"

namespace server {

namespace {

const char* reason(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

} // namespace

std::string Refusal::text(int status)
{
    switch (status) {
    case 404:
        return "Ruta no encontrada";
    case 408:
        return "La petición tardó demasiado en llegar";
    case 411:
        return "La petición debe indicar la longitud de su cuerpo (Content-Length)";
    case 413:
        return "El cuerpo de la petición es demasiado grande";
    case 414:
        return "La ruta de la petición es demasiado larga";
    case 431:
        return "Las cabeceras de la petición son demasiado grandes";
    case 400:
        return "Petición mal formada";
    case 503:
        return "El servidor está ocupado, intente de nuevo en unos segundos";
    default:
        return status >= 500 ? "Error interno del servidor" : "Petición no válida";
    }
}

std::string Refusal::answer(int status)
{
    const std::string body = ApiRouter::serialise(JsonShapes::message(text(status)));
    std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    answer += "Content-Type: application/json; charset=utf-8\r\n";
    answer += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    answer += "Connection: close\r\n";
    if (status == 503) {
        answer += std::string("Retry-After: ") + retryAfterSeconds + "\r\n";
    }
    answer += "\r\n";
    answer += body;
    return answer;
}

} // namespace server
