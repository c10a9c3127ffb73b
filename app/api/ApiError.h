#pragma once

#include "models/AppError.h"

// The text a failed request of the backend client ends in ("Error en el GET", the backend's
// "msg", "Error desconocido", ...), or the reason configureDio refused a base address.
class ApiError : public AppError {
public:
    using AppError::AppError;

    void raise() const override { throw *this; }
    ApiError* clone() const override { return new ApiError(*this); }
};
