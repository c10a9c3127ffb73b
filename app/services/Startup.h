#pragma once

#include "models/AppError.h"

#include <QString>

// Why start-up stopped before any window could be shown; text() is the reason for the user.
class StartupError : public AppError {
public:
    using AppError::AppError;

    void raise() const override { throw *this; }
    StartupError* clone() const override { return new StartupError(*this); }
};

// The start-up steps that need no window, in their fixed order: load the packaged ".env", open
// the preference store, configure the backend client with "API_URL" and the stored token. Call
// it once, after the QApplication exists and before any state object is made:
//
//   try {
//       Startup::prepare();
//   } catch (const StartupError& error) {
//       // show error.text() in a small window and exit non-zero
//   }
//
// Each step completes before the next; the first that fails throws StartupError with its
// reason (missing or empty ".env", no usable "API_URL", a preference store that cannot open).
class Startup {
public:
    struct Options {
        QString envPath = QStringLiteral(":/.env");
        QString prefsFolder; // empty: the user's configuration folder
    };

    static void prepare();
    static void prepare(const Options& options);
};
