#pragma once

#include <QHash>
#include <QString>

// The configuration packaged with the application: the ".env" resource, lines of KEY=VALUE. The
// one key the program reads is "API_URL", the backend's base address.
class Enviroment {
public:
    static constexpr const char* kDefaultPath = ":/.env";
    static constexpr const char* kMissingUrl = "No esta configurado el url";

    // Loads the file into memory, replacing what an earlier call loaded. Throws AppError when the
    // file is missing or empty. Blank lines and lines starting with '#' are skipped; a line that
    // is not KEY=VALUE is skipped with a warning on the console.
    static void initEnviroment(const QString& path = QString::fromLatin1(kDefaultPath));

    // The value of "API_URL", or "No esta configurado el url" when the key is absent.
    static QString apiUrl();

    // Any loaded key; an empty text when absent.
    static QString value(const QString& key);
};
