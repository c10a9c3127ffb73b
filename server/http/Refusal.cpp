/*
 * Builds the server's own refusals: answer looks up the Spanish text of a status, wraps it as a
 * JSON message and adds a retry header for 503 alone.
 */
#include "Refusal.h"

#include "ApiRouter.h"
#include "JsonShapes.h"

namespace server {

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
    case 415:
        return "El cuerpo de la petición no puede venir comprimido (Content-Encoding)";
    case 414:
        return "La ruta de la petición es demasiado larga";
    case 431:
        return "Las cabeceras de la petición son demasiado grandes";
    case 400:
        return "Petición mal formada";
    case 503:
        return "El servidor está ocupado, intente de nuevo en unos segundos";
    default:
        // A status without its own text still gets one by its range: 502 reads as an internal
        // error, 409 as an invalid request.
        return status >= 500 ? "Error interno del servidor" : "Petición no válida";
    }
}

HttpAnswer Refusal::answer(int status)
{
    HttpAnswer answer{status, ApiRouter::serialise(JsonShapes::message(text(status))), {}, true};
    if (status == 503) {
        answer.headers.emplace_back("Retry-After", retryAfterSeconds);
    }
    return answer;
}

} // namespace server
