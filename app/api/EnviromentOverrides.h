#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where an installed program takes its backend address from instead of the packaged ".env",
// which nobody can edit once the program is installed. From weakest to strongest:
//
//   1. the packaged ".env" (loaded later by start-up),
//   2. "sshdesk/sshdesk.env" in the machine's configuration folders ($XDG_CONFIG_DIRS, /etc/xdg),
//      for an organisation that installs the program for everybody,
//   3. the same file in the user's configuration folder ($XDG_CONFIG_HOME, ~/.config),
//   4. the command line: `sshdesk --api-url https://backend.example.org`.
//
// The files have the ".env" form (KEY=VALUE lines). Whatever wins is set with
// Enviroment::setOverride, so the value start-up checks and the backend client uses is one.
class EnviromentOverrides {
public:
    static constexpr const char* kFileName = "sshdesk/sshdesk.env";
    static constexpr const char* kApiUrlOption = "api-url";

    struct Outcome {
        // Set when the program should end now (help or version shown, or a wrong option).
        std::optional<int> exitCode;
        // What to print before ending: on stdout for exit code 0, on stderr otherwise.
        QString output;
        // Set when a configuration file could not be read: start-up stops with this reason.
        QString stopReason;
    };

    // Reads the files and `arguments` (program name first, as QCoreApplication::arguments()).
    static Outcome apply(const QStringList& arguments);

    // The configuration files that exist, weakest first.
    static QStringList files();
};
