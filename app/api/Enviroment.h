#pragma once

#include <QHash>
#include <QString>

// The configuration packaged with the application: the ".env" resource, lines of KEY=VALUE. The
// one key the program reads is "API_URL", the backend's base address.
//
// An installed program cannot have its resource edited, so values can be set over it for the
// process (setOverride: the command line, a configuration file of the user or the machine). An
// override wins over the loaded file, survives a later initEnviroment and is what apiUrl() and
// value() answer, so every reader of the address sees the same one.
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

    // Reads a file of KEY=VALUE lines with the same rules as initEnviroment, without loading it.
    // Throws AppError when it is missing or unreadable; an empty file gives no values.
    static QHash<QString, QString> readFile(const QString& path);

    // Sets `key` to `value` over whatever a file says, for the rest of the process.
    static void setOverride(const QString& key, const QString& value);
    static void clearOverrides();
};
