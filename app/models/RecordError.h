#pragma once

#include "models/AppError.h"

// Thrown by the records' fromMap when an answer of the backend does not have the expected shape
// (a required key missing, a value of the wrong type, a date-time that does not parse). Callers
// treat it like any failed request: its text is what the user sees.
class RecordError : public AppError {
public:
    using AppError::AppError;

    void raise() const override { throw *this; }
    RecordError* clone() const override { return new RecordError(*this); }
};
