#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AppComposition;

// The program's start-up sequence, kept out of main() so tests can run it with their own steps.
//
// In order, each step finishing before the next: (1) load the packaged ".env", (2) the toolkit
// (the QApplication, which main() creates first because even an early stop needs a window),
// (3) open the preference store, (4) configure the backend client, (5) define the routes,
// (6) the platform's edge-to-edge mode (nothing to do on a desktop), (7) show the root.
// Steps 1, 3 and 4 are `prepare`. When a step stops start-up, a small window gives the reason
// and the program ends with a non-zero code; the root is never shown.
class AppLauncher {
public:
    struct Steps {
        std::function<void()> prepare;         // throws StartupError to stop
        std::function<void()> configureRoutes; // defines the route table
    };

    static constexpr int earlyStopExitCode = 1;

    static Steps defaultSteps();
    // Runs the sequence up to a shown window and returns what it built; the caller runs the
    // event loop. Throws StartupError (or what `prepare` throws) when start-up stops early.
    static std::unique_ptr<AppComposition> start(const Steps& steps);
    // Runs the sequence, then the event loop. Returns the process's exit code. With
    // SSHDESK_QUIT_AFTER_FIRST_FRAME=1 the loop ends after the first painted frame (FirstFrameQuit).
    static int run(const Steps& steps);
    // What main() does: takes the backend address from the configuration files and the command
    // line (EnviromentOverrides), then runs the default steps. --help and --version print and
    // end; a wrong option ends with code 2; an unreadable configuration file stops start-up.
    static int runProgram(const QStringList& arguments);
    // Shows the early-stop window with `reason` until the user closes it; returns the exit code.
    static int stop(const QString& reason);
};
